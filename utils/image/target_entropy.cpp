#include <corvina/utils/target_entropy.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "utils/common/checked_arithmetic.h"
#include "utils/common/row_offset.h"

namespace {

using corvina_internal::RowOffset;

constexpr int kLevels = 256;
// The accumulator holds one entry per inner pixel, so the inner size is at most 10.
constexpr int kMaxInnerSize = 10;
// log10(2): log10(1 / p) / kLog10Of2 is log2(1 / p).
constexpr double kLog10Of2 = 0.3010299956639812;
// Shares at or below the float nearest 0.0001 are left out of the background entropy.
constexpr double kMinShare = static_cast<double>(0.0001f);
constexpr double kMinTargetEntropy = 1.0;
constexpr double kMinBackgroundEntropy = 0.01;
// Extremes this close to a border are left alone.
constexpr int kExtremeBorder = 10;

int GreyLevel(uint16_t sample, double gain, double offset) {
  const double mapped = std::trunc(gain * sample + offset);
  if (!(mapped >= 0.0)) return 0;
  if (mapped > kLevels - 1) return kLevels - 1;
  return static_cast<int>(mapped);
}

// Rows (or columns) begin .. end - 1 of a window, in 64 bits so that no
// window edge or centre overflows whatever the sizes.
struct Span {
  int64_t begin;
  int64_t end;
  int64_t centre() const { return (begin + end) / 2; }
  bool inside(int64_t limit) const { return begin >= 0 && end <= limit; }
};

Span OuterSpan(float centre, int size, int limit) {
  const int half = size / 2;
  Span span{static_cast<int64_t>(centre - half), static_cast<int64_t>(half + centre)};
  if (span.begin == 0) span.end = size;
  if (span.end > limit) span = {int64_t{limit} - size, limit};
  return span;
}

// The outer window must fit around the target (half size compared in double),
// and its edges must be positions: a centre that is not a number, or one
// whose window edges lie beyond int, fits nowhere.
bool OuterWindowFits(const tagTargetObject& target, int width, int height, int outerSize) {
  const int halfSize = outerSize / 2;
  const double half = halfSize;
  const double cx = target.centerX;
  const double cy = target.centerY;
  for (const float c : {target.centerX, target.centerY}) {
    if (!corvina_internal::TruncatesToInt(c - halfSize) || !corvina_internal::TruncatesToInt(halfSize + c)) {
      return false;
    }
  }
  return !(half > cx || half > std::fabs(width - cx) || half > cy || half > std::fabs(height - cy));
}

// Replaces the centre sample by the integer mean of its (up to eight) neighbours.
void SmoothCentre(uint16_t* img, int width, int height, int x0, int y0) {
  unsigned sum = 0;
  int count = 0;
  for (int y = std::max(y0 - 1, 0); y <= std::min(y0 + 1, height - 1); ++y) {
    for (int x = std::max(x0 - 1, 0); x <= std::min(x0 + 1, width - 1); ++x) {
      sum += img[RowOffset(y, x, width)];
      ++count;
    }
  }
  uint16_t& centre = img[RowOffset(y0, x0, width)];
  const unsigned neighbours = static_cast<unsigned>(count - 1);
  centre = neighbours == 0 ? 0 : static_cast<uint16_t>((sum - centre) / neighbours);
}

// Largest and smallest sample of the inner window (first occurrences), each
// replaced by its right-hand neighbour when far enough from every border.
void FlattenExtremes(uint16_t* img, int width, int height, Span rows, Span cols) {
  std::ptrdiff_t largest = -1, smallest = -1;
  unsigned largestValue = 0, smallestValue = 65535;
  for (int64_t y = rows.begin; y < rows.end; ++y) {
    for (int64_t x = cols.begin; x < cols.end; ++x) {
      const std::ptrdiff_t at = RowOffset(y, x, width);
      if (img[at] > largestValue) largestValue = img[at], largest = at;
      if (img[at] < smallestValue) smallestValue = img[at], smallest = at;
    }
  }
  for (const std::ptrdiff_t at : {largest, smallest}) {
    if (at < 0) continue;
    const std::ptrdiff_t x = at % width;
    const std::ptrdiff_t y = at / width;
    if (x > kExtremeBorder && x < width - kExtremeBorder && y > kExtremeBorder && y < height - kExtremeBorder) {
      img[at] = img[at + 1];
    }
  }
}

// Sum over the levels of a (2N+1)^2 neighbourhood of (k - centre level)^2 x p log2(1 / p).
double WeightedLocalEntropy(const uint16_t* img, int width, int64_t x, int64_t y, int radius, double gain,
                            double offset) {
  int histogram[kLevels] = {};
  int lowest = kLevels - 1, highest = 0;
  for (int64_t v = y - radius; v <= y + radius; ++v) {
    for (int64_t u = x - radius; u <= x + radius; ++u) {
      const int level = GreyLevel(img[RowOffset(v, u, width)], gain, offset);
      ++histogram[level];
      lowest = std::min(lowest, level);
      highest = std::max(highest, level);
    }
  }
  const double side = 2.0 * radius + 1.0;
  const double area = side * side;
  const int centreLevel = GreyLevel(img[RowOffset(y, x, width)], gain, offset);
  double entropy = 0.0;
  for (int k = lowest; k <= highest; ++k) {
    if (histogram[k] == 0) continue;
    const double p = static_cast<double>(histogram[k]) / area;
    const int difference = k - centreLevel;
    entropy += difference * difference * p * std::log10(1 / p) / kLog10Of2;
  }
  return entropy;
}

}  // namespace

double SO_CalcuTargetEntropy(uint16_t* img, tagTargetObject* target, int width, int height, int innerSize,
                             int outerSize, double gain, double offset) {
  if (!OuterWindowFits(*target, width, height, outerSize)) return 0.0;
  if (innerSize < 1 || innerSize > kMaxInnerSize || innerSize > outerSize) return 0.0;

  const int x0 = static_cast<int>(target->centerX);
  const int y0 = static_cast<int>(target->centerY);
  const Span outerRows = OuterSpan(target->centerY, outerSize, height);
  const Span outerCols = OuterSpan(target->centerX, outerSize, width);
  const int h = innerSize / 2;
  const int64_t R = outerRows.centre();
  const int64_t K = outerCols.centre();
  const Span innerRows{R - h, R + h};
  const Span innerCols{K - h, K + h};
  const int radius = static_cast<int>(std::floor((outerSize - innerSize) * 0.25));
  // Odd outer sizes in a tight image, and centres past the right or bottom
  // edge, would otherwise reach outside the image.
  const Span readRows{innerRows.begin - radius, innerRows.end + radius};
  const Span readCols{innerCols.begin - radius, innerCols.end + radius};
  if (x0 < 0 || x0 >= width || y0 < 0 || y0 >= height || !readRows.inside(height) || !readCols.inside(width)) {
    return 0.0;
  }

  SmoothCentre(img, width, height, x0, y0);
  FlattenExtremes(img, width, height, innerRows, innerCols);

  double accumulator[kMaxInnerSize][kMaxInnerSize] = {};
  for (int a = 0; a < 2 * h; ++a) {
    for (int b = 0; b < 2 * h; ++b) {
      accumulator[a][b] +=
          WeightedLocalEntropy(img, width, innerCols.begin + b, innerRows.begin + a, radius, gain, offset);
    }
  }
  double sum = 0.0;
  for (int a = 0; a < innerSize; ++a) {
    for (int b = 0; b < innerSize; ++b) sum += accumulator[a][b];
  }
  return std::max(sum / (innerSize * innerSize), kMinTargetEntropy);
}

double SO_CalcuBackGroundEntropy(const uint16_t* img, tagTargetObject* target, int width, int height, int innerSize,
                                 int outerSize, double gain, double offset) {
  if (!OuterWindowFits(*target, width, height, outerSize)) return 0.0;
  double histogram[kLevels] = {};

  Span rows = OuterSpan(target->centerY, outerSize, height);
  Span cols = OuterSpan(target->centerX, outerSize, width);
  if (outerSize > target->centerY) rows = {0, outerSize};
  if (outerSize > target->centerX) cols = {0, outerSize};
  // An odd outer size in an image only as tall (or wide) as it is even would
  // read one row (or column) past the image.
  if (!rows.inside(height) || !cols.inside(width)) return 0.0;

  const int h = innerSize / 2;
  const Span holeRows{rows.centre() - h + 1, rows.centre() + h};
  const Span holeCols{cols.centre() - h + 1, cols.centre() + h};
  int n = 0;
  for (int64_t y = rows.begin; y < rows.end; ++y) {
    const bool holeRow = y >= holeRows.begin && y < holeRows.end;
    for (int64_t x = cols.begin; x < cols.end; ++x) {
      if (holeRow && x >= holeCols.begin && x < holeCols.end) continue;
      histogram[GreyLevel(img[RowOffset(y, x, width)], gain, offset)] += 1;
      ++n;
    }
  }

  double entropy = 0.0;
  for (double& bin : histogram) {
    bin /= n;
    if (bin > kMinShare) entropy += bin * std::log10(1 / bin) / kLog10Of2;
  }
  return std::max(entropy, kMinBackgroundEntropy);
}
