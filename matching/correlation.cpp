// Normalised correlation: raw cross-correlation, then the Pearson
// normalisation from the window sums of the search image and the template
// statistics stored at learning.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// The coefficient of one placement from its raw correlation, window sum s and
// square sum q.
float NormaliseCell(float raw, double s, double q, const NormalisationTerms& terms) {
  const double variance = std::max(q - terms.invArea * s * s, 0.0);
  const double flatLimit = std::min(0.5, q * kFlatFraction);
  if (variance <= flatLimit) return 0.f;
  const double denom = std::sqrt(variance) * terms.norm;
  const double num = static_cast<double>(raw) - terms.mean * s;
  if (std::fabs(num) < denom) return static_cast<float>(num / denom);
  if (std::fabs(num) < denom * 1.125) return num > 0 ? 1.f : -1.f;  // rounding overshoot past +-1
  return 0.f;
}

}  // namespace

void PlacementSums(const cv::Mat& image, cv::Size templ, double* sums, double* squareSums, double* columnSums,
                   double* columnSquares) {
  // Every value is an integer below 2^53, so each double addition is exact.
  const int rows = image.rows - templ.height + 1;
  const int cols = image.cols - templ.width + 1;
  std::fill(columnSums, columnSums + image.cols, 0.0);
  std::fill(columnSquares, columnSquares + image.cols, 0.0);
  for (int r = 0; r < templ.height; ++r) {
    const uint8_t* row = image.ptr<uint8_t>(r);
    for (int x = 0; x < image.cols; ++x) {
      columnSums[x] += row[x];
      columnSquares[x] += row[x] * row[x];
    }
  }
  for (int y = 0; y < rows; ++y) {
    if (y > 0) {
      // The columns drop the row above the placements and take the new last one.
      const uint8_t* gone = image.ptr<uint8_t>(y - 1);
      const uint8_t* added = image.ptr<uint8_t>(y + templ.height - 1);
      for (int x = 0; x < image.cols; ++x) {
        columnSums[x] += added[x] - gone[x];
        columnSquares[x] += added[x] * added[x] - gone[x] * gone[x];
      }
    }
    double s = 0, q = 0;
    for (int x = 0; x < templ.width; ++x) s += columnSums[x], q += columnSquares[x];
    double* sumRow = sums + static_cast<size_t>(y) * cols;
    double* squareRow = squareSums + static_cast<size_t>(y) * cols;
    for (int x = 0;; ++x) {
      sumRow[x] = s;
      squareRow[x] = q;
      if (x + 1 == cols) break;
      s += columnSums[x + templ.width] - columnSums[x];
      q += columnSquares[x + templ.width] - columnSquares[x];
    }
  }
}

void NormaliseRowScalar(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                        int n, float* out) {
  for (int x = 0; x < n; ++x) out[x] = NormaliseCell(raw[x], sums[x], squareSums[x], terms);
}

void NormaliseRow(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                  int n, float* out) {
  const KernelSet& kernels = ActiveKernels();
  if (kernels.normaliseRow == nullptr) {
    NormaliseRowScalar(raw, sums, squareSums, terms, n, out);
  } else {
    kernels.normaliseRow(raw, sums, squareSums, terms, n, out);
  }
}

void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level,
                        CorrelationBuffers& buffers) {
  if (templData->isFlat[level]) {
    // A flat template level matches every placement equally.
    result.setTo(1.f);
    return;
  }
  const cv::Mat& templ = templData->templPyramid[level];
  // The placements' sums, then the column sums under a row of them.
  const size_t cells = static_cast<size_t>(result.rows) * result.cols;
  double* sums = buffers.sum.Get(cells + image.cols);
  double* squareSums = buffers.sqsum.Get(cells + image.cols);
  PlacementSums(image, templ.size(), sums, squareSums, sums + cells, squareSums + cells);
  const NormalisationTerms terms{templData->templMean[level][0], templData->invArea[level],
                                 templData->templNorm[level]};
  for (int y = 0; y < result.rows; ++y) {
    float* cells = result.ptr<float>(y);
    const size_t offset = static_cast<size_t>(y) * result.cols;
    NormaliseRow(cells, sums + offset, squareSums + offset, terms, result.cols, cells);
  }
}

void CCOEFF_Denominator(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level) {
  CorrelationBuffers buffers;
  CCOEFF_Denominator(image, templData, result, level, buffers);
}

void MatchTemplate(cv::Mat& image, s_TemplData* templData, cv::Mat& result, int level, bool useVectorKernel,
                   CorrelationBuffers& buffers) {
  if (useVectorKernel) {
    CrossCorrelate8u(image, templData->templPyramid[level], result, buffers);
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
