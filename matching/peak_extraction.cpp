// Taking several well-separated peaks from one score map.
#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// The placements around a found peak that would overlap it by more than
// maxOverlap; no area at all when maxOverlap is 1 or more.
cv::Rect SuppressionRect(cv::Point maxLoc, cv::Size templateSize, double maxOverlap) {
  const double keep = 1 - maxOverlap;
  return cv::Rect(static_cast<int>(maxLoc.x - templateSize.width * keep),
                  static_cast<int>(maxLoc.y - templateSize.height * keep),
                  static_cast<int>((2 * templateSize.width) * keep),
                  static_cast<int>((2 * templateSize.height) * keep));
}

void Suppress(cv::Mat& scoreMap, const cv::Rect& rect) {
  // cv::rectangle would still draw a rectangle whose width and height are
  // both negative; such a suppression has no area.
  if (rect.width <= 0 || rect.height <= 0) return;
  cv::rectangle(scoreMap, rect, cv::Scalar(-1.0), cv::FILLED, cv::LINE_8, 0);
}

s_BlockMax::Block EvaluateBlock(const cv::Mat& scoreMap, const cv::Rect& rect) {
  s_BlockMax::Block block;
  block.rect = rect;
  cv::minMaxLoc(scoreMap(rect), nullptr, &block.maxValue, nullptr, &block.maxLoc);
  block.maxLoc += rect.tl();
  return block;
}

bool Overlaps(const cv::Rect& a, const cv::Rect& b) {
  return std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0 &&
         std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0;
}

}  // namespace

s_BlockMax::s_BlockMax(cv::Mat map, cv::Size templateSize) : scoreMap(map) {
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
  if (blocks.empty()) {
    cv::Point loc;
    cv::minMaxLoc(scoreMap, nullptr, &maxValue, nullptr, &loc);
    return loc;
  }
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

cv::Point GetNextMaxLoc(cv::Mat& scoreMap, cv::Point maxLoc, cv::Size templateSize, double& maxValue,
                        double maxOverlap, s_BlockMax& blockMax) {
  const cv::Rect suppressed = SuppressionRect(maxLoc, templateSize, maxOverlap);
  Suppress(scoreMap, suppressed);
  for (s_BlockMax::Block& block : blockMax.blocks) {
    if (Overlaps(block.rect, suppressed)) block = EvaluateBlock(blockMax.scoreMap, block.rect);
  }
  return blockMax.GetGlobalMaxLoc(maxValue);
}

}  // namespace templateMatching
