// Template learning: the template pyramid and its per-level statistics.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Quarters `area` (rounding down) until it is at most `limit`; the count is
// the number of pyramid layers above full size.
int QuarteringsUntil(int area, int64_t limit) {
  int top = 0;
  while (area > limit) {
    area >>= 2;
    ++top;
  }
  return top;
}

// Mean and variance of an 8-bit level from exact integer sums. The
// library's meanStdDev accumulates in floating point and, on some targets,
// reports a deviation of about 1e-6 for a constant image, which would make a
// flat level look textured.
void LevelStatistics(const cv::Mat& level, cv::Scalar& mean, double& variance) {
  CV_Assert(level.type() == CV_8UC1);
  uint64_t sum = 0, squares = 0;
  for (int y = 0; y < level.rows; ++y) {
    const uint8_t* row = level.ptr<uint8_t>(y);
    for (int x = 0; x < level.cols; ++x) {
      sum += row[x];
      squares += static_cast<uint64_t>(row[x]) * row[x];
    }
  }
  const uint64_t n = level.total();
  // n * squares - sum^2 is the exact numerator of the variance times n^2.
  const unsigned __int128 spread =
      static_cast<unsigned __int128>(n) * squares - static_cast<unsigned __int128>(sum) * sum;
  mean = cv::Scalar(static_cast<double>(sum) / static_cast<double>(n));
  variance = static_cast<double>(spread) / (static_cast<double>(n) * static_cast<double>(n));
}

}  // namespace

int TopLayerForArea(int area, double minReducedArea) {
  // A negative or NaN bound counts as 0, a huge one as 2^62, so that the
  // side converts to an integer and its square is exact in 64 bits; no
  // template area lies between 2^62 and infinity.
  const double bound = minReducedArea >= 0 ? std::min(minReducedArea, 0x1p62) : 0.0;
  const int64_t side = static_cast<int64_t>(std::sqrt(bound));
  return QuarteringsUntil(area, side * side);
}

bool IsFlatTemplate(const cv::Mat& templ) {
  cv::Scalar mean;
  double variance;
  LevelStatistics(templ, mean, variance);
  return variance < DBL_EPSILON;
}

int GetTopLayer(cv::Mat* templ, int minDstLength) {
  return QuarteringsUntil(templ->cols * templ->rows, int64_t{minDstLength} * minDstLength);
}

void LearnPattern(s_TemplData& templData, cv::Mat& templ, double& minReducedArea) {
  templData.templPyramid.clear();
  templData.templMean.clear();
  templData.templNorm.clear();
  templData.invArea.clear();
  templData.isFlat.clear();

  const int top = TopLayerForArea(templ.rows * templ.cols, minReducedArea);
  PyramidBuffers buffers;
  BuildPyramid8u(templ, top, templData.templPyramid, buffers);
  // The learned levels own their pixels.
  for (cv::Mat& level : templData.templPyramid) level = level.clone();

  templData.borderColor = cv::mean(templ)[0] < 128.0 ? 255 : 0;

  const size_t levels = templData.templPyramid.size();
  templData.templMean.assign(levels, cv::Scalar());
  templData.templNorm.assign(levels, 0.0);
  templData.invArea.assign(levels, 1.0);
  templData.isFlat.assign(levels, false);

  for (size_t i = 0; i < levels; ++i) {
    const cv::Mat& level = templData.templPyramid[i];
    cv::Scalar mean;
    double variance;
    LevelStatistics(level, mean, variance);
    if (variance < DBL_EPSILON) templData.isFlat[i] = true;
    templData.invArea[i] = 1.0 / (static_cast<double>(level.rows) * level.cols);
    templData.templMean[i] = mean;
    templData.templNorm[i] = std::sqrt(variance) / std::sqrt(templData.invArea[i]);
  }
  templData.isLearned = true;
}

}  // namespace templateMatching
