// Raw-correlation kernels of the engine, each with its scalar reference:
// the vector form equals the reference exactly, and the tests compare the two
// on every tail length.
#ifndef CORVINA_CORRELATION_KERNELS_H
#define CORVINA_CORRELATION_KERNELS_H

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

#include "matching/kernels/kernel_sets.h"
#include "matching/work_buffers.h"

namespace templateMatching {

// Raw correlation by direct dot products: each cell is the float sum of the
// template's exact integer row sums, added in row order. Image and template
// must be continuous. Creates or reuses `result`, whatever it held. The
// vector form equals the scalar reference exactly; it converts row sums of up
// to w * 255 * 255 as signed 32-bit values, so templates wider than
// kRowCorrelationMaxWidth take the scalar form.
constexpr int kRowCorrelationMaxWidth = 33025;  // (2^31 - 1) / (255 * 255)
void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result);
void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result, const KernelSet& kernels);
// The same with the template's column pairs already made (FillTemplatePairs)
// for the kernels that read them, or null for them to be made in `buffers`.
void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, const uint32_t* templPairs, cv::Mat& result,
                      CorrelationBuffers& buffers, const KernelSet& kernels);
void CrossCorrelate8uScalar(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result);

// Raw correlation as exact integer sums, one float conversion per cell:
// identical to the true correlation when the template has at most
// kExactCorrelationMaxArea pixels (sums below 2^24). The vector form equals
// the scalar reference exactly; both create `result`.
constexpr size_t kExactCorrelationMaxArea = 256;
bool ExactCorrelationFits(const cv::Mat& templ);
void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result);
void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result, CorrelationBuffers& buffers);
void CrossCorrelateExact8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result, CorrelationBuffers& buffers,
                           const KernelSet& kernels);
void CrossCorrelateExact8uScalar(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result);

// Bytes of the image's allocation past the end of its last row, which the
// row-pairs kernel may read (kRowPairsSlack) without a copy of the rows.
inline size_t BytesPastLastRow(const cv::Mat& image) {
  return image.empty() ? 0 : static_cast<size_t>(image.datalimit - (image.ptr(image.rows - 1) + image.cols));
}

// The column pairs of `templ` (see PairCorrelationJob) into `templPairs`,
// (templ.cols + 1) / 2 a row.
void FillTemplatePairs(const cv::Mat& templ, uint32_t* templPairs);
// `made` when the caller made the pairs already, else the pairs made in
// `buffers`.
const uint32_t* TemplatePairs(const cv::Mat& templ, const uint32_t* made, CorrelationBuffers& buffers);

// The pair image of `image` in `buffers` and the template's column pairs
// (TemplatePairs), as a pair kernel of `block` placements reads them into
// `result` (already of the placements' size).
PairCorrelationJob PreparePairJob(const cv::Mat& image, const cv::Mat& templ, const uint32_t* templPairs,
                                  cv::Mat& result, int block, CorrelationBuffers& buffers);

// Sum and square sum of the image pixels under every placement of a template
// of size `templ`, row-major over the placements, as exact integers: equal to
// the differences of cv::integral's CV_64F images while the image's pixel sums
// stay below 2^53. `columns` holds 2 * (kPlacementStrip + templ.width - 1)
// values, worked on strip by strip. Templates more than
// kPlacementSumsMaxHeight rows high take cv::integral's images instead.
constexpr int kPlacementStrip = 256;
constexpr int kPlacementSumsMaxHeight = 66051;  // (2^32 - 1) / (255 * 255)
void PlacementSums(const cv::Mat& image, cv::Size templ, double* sums, double* squareSums, uint32_t* columns);

// Coefficients of n placements from their raw correlations and window sums
// by the active kernel set's vector form, which equals NormaliseRowScalar
// (matching/kernels/kernel_sets.h) exactly; `out` may be `raw`.
void NormaliseRow(const float* raw, const double* sums, const double* squareSums, const NormalisationTerms& terms,
                  int n, float* out);

}  // namespace templateMatching

#endif  // CORVINA_CORRELATION_KERNELS_H
