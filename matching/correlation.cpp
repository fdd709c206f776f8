// Normalised correlation: raw cross-correlation, then the Pearson
// normalisation from integral images of the search image and the template
// statistics stored at learning.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Turns the raw correlations of `result` into coefficients from the window
// sums and square sums of the integral images.
void NormaliseCells(const cv::Mat& sum, const cv::Mat& sqsum, int w, int h, double mean, double invArea, double norm,
                    cv::Mat& result) {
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

}  // namespace

void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level,
                        CorrelationBuffers& buffers) {
  if (templData->isFlat[level]) {
    // A flat template level matches every placement equally.
    result.setTo(1.f);
    return;
  }
  const size_t cells = static_cast<size_t>(image.rows + 1) * (image.cols + 1);
  cv::Mat sum(image.rows + 1, image.cols + 1, CV_64F, buffers.sum.Get(cells));
  cv::Mat sqsum(image.rows + 1, image.cols + 1, CV_64F, buffers.sqsum.Get(cells));
  cv::integral(image, sum, sqsum, CV_64F, CV_64F);

  const cv::Mat& templ = templData->templPyramid[level];
  const int h = templ.rows;
  const int w = templ.cols;
  const double mean = templData->templMean[level][0];
  const double invArea = templData->invArea[level];
  const double norm = templData->templNorm[level];

  NormaliseCells(sum, sqsum, w, h, mean, invArea, norm, result);
}

void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level) {
  CorrelationBuffers buffers;
  CCOEFF_Denominator(image, templData, result, level, buffers);
}

void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel,
                   CorrelationBuffers& buffers) {
  if (useVectorKernel) {
    CrossCorrelate8u(image, templData->templPyramid[level], result);
  } else {
    cv::matchTemplate(image, templData->templPyramid[level], result, cv::TM_CCORR);
  }
  CCOEFF_Denominator(image, templData, result, level, buffers);
}

void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel) {
  CorrelationBuffers buffers;
  MatchTemplate(image, templData, result, level, useVectorKernel, buffers);
}

}  // namespace templateMatching
