// Taking several well-separated peaks from one score map.
#include <algorithm>

#include <opencv2/core/hal/intrin.hpp>

#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Truncated toward zero like a plain conversion, but held within +-limit so
// that a huge value converts. Corners are held within 2^29 and extents
// within 2^30: a clamped rectangle still reaches past every map, and corner
// plus extent stays within int.
int ClampedInt(double v, double limit) { return static_cast<int>(std::max(-limit, std::min(v, limit))); }

// The placements around a found peak that would overlap it by more than
// maxOverlap; no area at all when maxOverlap is 1 or more (or NaN). A very
// negative maxOverlap gives a rectangle beyond every score map, which
// suppresses the whole map.
cv::Rect SuppressionRect(cv::Point maxLoc, cv::Size templateSize, double maxOverlap) {
  const double keep = 1 - maxOverlap;
  if (!(keep > 0)) return cv::Rect();
  return cv::Rect(ClampedInt(maxLoc.x - templateSize.width * keep, 0x1p29),
                  ClampedInt(maxLoc.y - templateSize.height * keep, 0x1p29),
                  ClampedInt((2 * templateSize.width) * keep, 0x1p30),
                  ClampedInt((2 * templateSize.height) * keep, 0x1p30));
}

// Fills the part of rect inside the map with -1 and returns that part.
cv::Rect Suppress(cv::Mat& scoreMap, const cv::Rect& rect) {
  // cv::rectangle would still draw a rectangle whose width and height are
  // both negative; such a suppression has no area. The part inside the map
  // is what cv::rectangle fills, without its coordinate arithmetic on huge
  // rectangles.
  if (rect.width <= 0 || rect.height <= 0) return cv::Rect();
  const cv::Rect inside = rect & cv::Rect(0, 0, scoreMap.cols, scoreMap.rows);
  if (inside.empty()) return cv::Rect();
  for (int y = inside.y; y < inside.y + inside.height; ++y) {
    float* row = scoreMap.ptr<float>(y) + inside.x;
    std::fill(row, row + inside.width, -1.f);
  }
  return inside;
}

// Largest value of a row of n > 0 cells.
float RowMax(const float* row, int n) {
  int x = 0;
  float best = row[0];
#if CV_SIMD
  if (n >= cv::v_float32::nlanes) {
    cv::v_float32 acc = cv::vx_load(row);
    for (x = cv::v_float32::nlanes; x + cv::v_float32::nlanes <= n; x += cv::v_float32::nlanes) {
      acc = cv::v_max(acc, cv::vx_load(row + x));
    }
    best = cv::v_reduce_max(acc);
  }
#endif
  for (; x < n; ++x) best = std::max(best, row[x]);
  return best;
}

s_BlockMax::Block EvaluateBlock(const cv::Mat& scoreMap, const cv::Rect& rect) {
  s_BlockMax::Block block;
  block.rect = rect;
  block.maxLoc = MaxLoc(scoreMap(rect), block.maxValue) + rect.tl();
  return block;
}

bool Overlaps(const cv::Rect& a, const cv::Rect& b) {
  return std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0 &&
         std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0;
}

// The first position of `best`, row bestRow's maximum, in that row.
cv::Point FirstInRow(const cv::Mat& scoreMap, int bestRow, float best, double& maxValue) {
  const float* row = scoreMap.ptr<float>(bestRow);
  const int x = static_cast<int>(std::find(row, row + scoreMap.cols, best) - row);
  maxValue = row[x];
  return cv::Point(x, bestRow);
}

// The first largest cell of a map whose rows have the maxima rowMaxima: the
// first row whose maximum beats every earlier row's holds it; equal values
// (+0 and -0 among them) keep the earlier row.
cv::Point BestOfRows(const cv::Mat& scoreMap, const float* rowMaxima, double& maxValue) {
  int bestRow = 0;
  for (int y = 1; y < scoreMap.rows; ++y) {
    if (rowMaxima[y] > rowMaxima[bestRow]) bestRow = y;
  }
  return FirstInRow(scoreMap, bestRow, rowMaxima[bestRow], maxValue);
}

}  // namespace

cv::Point MaxLoc(const cv::Mat& scoreMap, double& maxValue) {
  // As BestOfRows, the row maxima taken on the way.
  int bestRow = 0;
  float best = RowMax(scoreMap.ptr<float>(0), scoreMap.cols);
  for (int y = 1; y < scoreMap.rows; ++y) {
    const float rowMax = RowMax(scoreMap.ptr<float>(y), scoreMap.cols);
    if (rowMax > best) best = rowMax, bestRow = y;
  }
  return FirstInRow(scoreMap, bestRow, best, maxValue);
}

cv::Point MaxLoc(const cv::Mat& scoreMap, float* rowMaxima, double& maxValue) {
  for (int y = 0; y < scoreMap.rows; ++y) rowMaxima[y] = RowMax(scoreMap.ptr<float>(y), scoreMap.cols);
  return BestOfRows(scoreMap, rowMaxima, maxValue);
}

s_BlockMax::s_BlockMax(cv::Mat map, cv::Size templateSize) { Build(map, templateSize); }

void s_BlockMax::Build(cv::Mat map, cv::Size templateSize) {
  scoreMap = map;
  blocks.clear();
  const int blockWidth = 2 * templateSize.width;
  const int blockHeight = 2 * templateSize.height;
  const int cols = scoreMap.cols;
  const int rows = scoreMap.rows;
  const int blockCols = blockWidth > 0 ? cols / blockWidth : 0;
  const int blockRows = blockHeight > 0 ? rows / blockHeight : 0;
  if (blockCols == 0 || blockRows == 0) return;

  blocks.reserve(static_cast<size_t>(blockRows) * blockCols + 2);
  for (int r = 0; r < blockRows; ++r) {
    for (int c = 0; c < blockCols; ++c) {
      blocks.push_back(EvaluateBlock(scoreMap, cv::Rect(c * blockWidth, r * blockHeight, blockWidth, blockHeight)));
    }
  }
  const int coveredWidth = blockCols * blockWidth;
  const int coveredHeight = blockRows * blockHeight;
  const bool columnsRemain = cols > coveredWidth;
  const bool rowsRemain = rows > coveredHeight;
  if (columnsRemain) {
    blocks.push_back(EvaluateBlock(scoreMap, cv::Rect(coveredWidth, 0, cols - coveredWidth, rows)));
  }
  if (rowsRemain) {
    // Beside a right strip the bottom strip spans the grid only.
    const int stripWidth = columnsRemain ? coveredWidth : cols;
    blocks.push_back(EvaluateBlock(scoreMap, cv::Rect(0, coveredHeight, stripWidth, rows - coveredHeight)));
  }
}

cv::Point s_BlockMax::GetGlobalMaxLoc(double& maxValue) {
  if (blocks.empty()) return MaxLoc(scoreMap, maxValue);
  size_t best = 0;
  for (size_t i = 1; i < blocks.size(); ++i) {
    if (blocks[i].maxValue >= blocks[best].maxValue) best = i;  // ties go to the later block
  }
  maxValue = blocks[best].maxValue;
  return blocks[best].maxLoc;
}

cv::Point GetNextMaxLoc(cv::Mat& scoreMap, cv::Point maxLoc, cv::Size templateSize, double& maxValue,
                        double maxOverlap) {
  Suppress(scoreMap, SuppressionRect(maxLoc, templateSize, maxOverlap));
  cv::Point loc;
  cv::minMaxLoc(scoreMap, nullptr, &maxValue, nullptr, &loc);
  return loc;
}

cv::Point GetNextMaxLoc(cv::Mat& scoreMap, cv::Point maxLoc, cv::Size templateSize, double& maxValue, double maxOverlap,
                        float* rowMaxima) {
  const cv::Rect suppressed = Suppress(scoreMap, SuppressionRect(maxLoc, templateSize, maxOverlap));
  for (int y = suppressed.y; y < suppressed.y + suppressed.height; ++y) {
    rowMaxima[y] = RowMax(scoreMap.ptr<float>(y), scoreMap.cols);
  }
  return BestOfRows(scoreMap, rowMaxima, maxValue);
}

cv::Point GetNextMaxLoc(cv::Mat& scoreMap, cv::Point maxLoc, cv::Size templateSize, double& maxValue, double maxOverlap,
                        s_BlockMax& blockMax) {
  const cv::Rect suppressed = SuppressionRect(maxLoc, templateSize, maxOverlap);
  Suppress(scoreMap, suppressed);
  for (s_BlockMax::Block& block : blockMax.blocks) {
    if (Overlaps(block.rect, suppressed)) block = EvaluateBlock(blockMax.scoreMap, block.rect);
  }
  return blockMax.GetGlobalMaxLoc(maxValue);
}

}  // namespace templateMatching
