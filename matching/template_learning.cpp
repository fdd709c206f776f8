// Template learning: the template pyramid and its per-level statistics.
#include <cfloat>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Quarters `area` (rounding down) until it is at most `limit`; the count is
// the number of pyramid layers above full size.
int QuarteringsUntil(int area, int limit) {
  int top = 0;
  while (area > limit) {
    area >>= 2;
    ++top;
  }
  return top;
}

}  // namespace

int TopLayerForArea(int area, double minReducedArea) {
  const int side = static_cast<int>(std::sqrt(minReducedArea));
  return QuarteringsUntil(area, side * side);
}

int GetTopLayer(cv::Mat* templ, int minDstLength) {
  return QuarteringsUntil(templ->cols * templ->rows, minDstLength * minDstLength);
}

void LearnPattern(s_TemplData& templData, cv::Mat& templ, double& minReducedArea) {
  templData.templPyramid.clear();
  templData.templMean.clear();
  templData.templNorm.clear();
  templData.invArea.clear();
  templData.isFlat.clear();

  const int top = TopLayerForArea(templ.rows * templ.cols, minReducedArea);
  cv::buildPyramid(templ, templData.templPyramid, top, cv::BORDER_DEFAULT);

  templData.borderColor = cv::mean(templ)[0] < 128.0 ? 255 : 0;

  const size_t levels = templData.templPyramid.size();
  templData.templMean.assign(levels, cv::Scalar());
  templData.templNorm.assign(levels, 0.0);
  templData.invArea.assign(levels, 1.0);
  templData.isFlat.assign(levels, false);

  for (size_t i = 0; i < levels; ++i) {
    const cv::Mat& level = templData.templPyramid[i];
    cv::Scalar mean, stddev;
    cv::meanStdDev(level, mean, stddev);
    const double variance =
        stddev[0] * stddev[0] + stddev[1] * stddev[1] + stddev[2] * stddev[2] + stddev[3] * stddev[3];
    if (variance < DBL_EPSILON) templData.isFlat[i] = true;
    templData.invArea[i] = 1.0 / (static_cast<double>(level.rows) * level.cols);
    templData.templMean[i] = mean;
    templData.templNorm[i] = std::sqrt(variance) / std::sqrt(templData.invArea[i]);
  }
  templData.isLearned = true;
}

}  // namespace templateMatching
