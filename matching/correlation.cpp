// Normalised correlation: raw cross-correlation, then the Pearson
// normalisation from integral images of the search image and the template
// statistics stored at learning.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"

namespace templateMatching {

void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  CV_Assert(image.type() == CV_8UC1 && templ.type() == CV_8UC1);
  CV_Assert(image.isContinuous() && templ.isContinuous());
  const int h = templ.rows;
  const int w = templ.cols;
  const int resultRows = image.rows - h + 1;
  const int resultCols = image.cols - w + 1;
  if (result.dims != 2 || result.type() != CV_32FC1 || result.rows != resultRows || result.cols != resultCols ||
      result.empty()) {
    result.create(resultRows, resultCols, CV_32FC1);
  }
  result.setTo(0.f);

  const uint8_t* templData = templ.ptr<uint8_t>();
  for (int y = 0; y < resultRows; ++y) {
    float* out = result.ptr<float>(y);
    for (int x = 0; x < resultCols; ++x) {
      // One exact integer sum per template row; only its float conversion and
      // one float addition touch the cell.
      const uint8_t* imageRow = image.ptr<uint8_t>(y) + x;
      const uint8_t* templRow = templData;
      for (int r = 0; r < h; ++r) {
        out[x] += static_cast<float>(DotRow8u(templRow, imageRow, w));
        templRow += w;
        imageRow += image.cols;
      }
    }
  }
}

void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level) {
  if (templData->isFlat[level]) {
    // A flat template level matches every placement equally.
    result.setTo(1.f);
    return;
  }
  cv::Mat sum, sqsum;
  cv::integral(image, sum, sqsum, CV_64F, CV_64F);

  const cv::Mat& templ = templData->templPyramid[level];
  const int h = templ.rows;
  const int w = templ.cols;
  const double mean = templData->templMean[level][0];
  const double invArea = templData->invArea[level];
  const double norm = templData->templNorm[level];

  for (int y = 0; y < result.rows; ++y) {
    const double* sumTop = sum.ptr<double>(y);
    const double* sumBottom = sum.ptr<double>(y + h);
    const double* sqTop = sqsum.ptr<double>(y);
    const double* sqBottom = sqsum.ptr<double>(y + h);
    float* cell = result.ptr<float>(y);
    for (int x = 0; x < result.cols; ++x) {
      const double s = sumTop[x] - sumTop[x + w] - sumBottom[x] + sumBottom[x + w];
      const double q = sqTop[x] - sqTop[x + w] - sqBottom[x] + sqBottom[x + w];
      const double variance = std::max(q - invArea * s * s, 0.0);
      // Ten times FLT_EPSILON of the square sum: below it the window is too
      // flat to normalise against rounding noise.
      const double flatLimit = std::min(0.5, q * 1.1920928955078125e-6);
      if (variance <= flatLimit) {
        cell[x] = 0.f;
        continue;
      }
      const double denom = std::sqrt(variance) * norm;
      const double num = static_cast<double>(cell[x]) - mean * s;
      if (std::fabs(num) < denom) {
        cell[x] = static_cast<float>(num / denom);
      } else if (std::fabs(num) < denom * 1.125) {
        cell[x] = num > 0 ? 1.f : -1.f;  // rounding overshoot past +-1
      } else {
        cell[x] = 0.f;
      }
    }
  }
}

void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel) {
  if (useVectorKernel) {
    CrossCorrelate8u(image, templData->templPyramid[level], result);
  } else {
    cv::matchTemplate(image, templData->templPyramid[level], result, cv::TM_CCORR);
  }
  CCOEFF_Denominator(image, templData, result, level);
}

}  // namespace templateMatching
