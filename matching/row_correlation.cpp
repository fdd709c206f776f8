// The refinement's raw correlation: every cell is the float sum of the
// template's exact integer row sums, added in row order.
//
// The vector forms (matching/kernels/search_kernels.simd.h) multiply pixel
// pairs, a lane of placements per multiply-add, with one float conversion and
// addition per row and placement: with 128-bit vectors over the pixel-pair
// image of the exact kernel, with AVX2 forming each image row's pairs as it
// reads them.
// Where the processor has a byte dot product, they take four neighbouring
// placements at once and multiply each template row a vector at a time.
#include <algorithm>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// Creates or reuses a result of the placements' size; its cells are
// unspecified.
void PrepareResult(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  CV_Assert(image.type() == CV_8UC1 && templ.type() == CV_8UC1);
  CV_Assert(image.isContinuous() && templ.isContinuous());
  const int rows = image.rows - templ.rows + 1;
  const int cols = image.cols - templ.cols + 1;
  if (result.dims != 2 || result.type() != CV_32FC1 || result.rows != rows || result.cols != cols || result.empty()) {
    result.create(rows, cols, CV_32FC1);
  }
}

// The row-pairs kernel's job: the image's rows, those whose slack would pass
// the image's allocation as zero-padded copies, and the template's pairs
// (TemplatePairs).
RowPairsJob PrepareRowPairsJob(const cv::Mat& image, const cv::Mat& templ, const uint32_t* templPairs, cv::Mat& result,
                               CorrelationBuffers& buffers) {
  const uint8_t** rows = buffers.rows.Get(image.rows);
  const size_t step = image.step[0];
  const size_t past = BytesPastLastRow(image);
  int copied = 0;
  while (copied < image.rows && static_cast<size_t>(copied) * step + past < static_cast<size_t>(kRowPairsSlack)) {
    ++copied;
  }
  const size_t copyStep = image.cols + static_cast<size_t>(kRowPairsSlack);
  uint8_t* copies = buffers.lastRows.Get(copied * copyStep);
  for (int y = 0; y < image.rows; ++y) {
    const int copy = y - (image.rows - copied);
    if (copy < 0) {
      rows[y] = image.ptr<uint8_t>(y);
      continue;
    }
    uint8_t* row = copies + copy * copyStep;
    std::copy(image.ptr<uint8_t>(y), image.ptr<uint8_t>(y) + image.cols, row);
    std::fill(row + image.cols, row + copyStep, 0);
    rows[y] = row;
  }
  return RowPairsJob{rows,
                     TemplatePairs(templ, templPairs, buffers),
                     templ.rows,
                     templ.cols,
                     result.ptr<float>(),
                     result.step[0] / sizeof(float),
                     result.rows,
                     result.cols};
}

}  // namespace

void CrossCorrelate8uScalar(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  PrepareResult(image, templ, result);
  RowCorrelationScalar(RowCorrelationJob{image.data, image.step[0], templ.data, templ.step[0], templ.rows, templ.cols,
                                         result.ptr<float>(), result.step[0] / sizeof(float), result.rows,
                                         result.cols});
}

void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, const uint32_t* templPairs, cv::Mat& result,
                      CorrelationBuffers& buffers, const KernelSet& kernels) {
  if (templ.cols > kRowCorrelationMaxWidth) {
    CrossCorrelate8uScalar(image, templ, result);
    return;
  }
  PrepareResult(image, templ, result);
  switch (kernels.rowSumsInput) {
    case RowSumsInput::kRowPairs:
      kernels.rowPairsCorrelation(PrepareRowPairsJob(image, templ, templPairs, result, buffers));
      return;
    case RowSumsInput::kPairImage:
      kernels.pairRowCorrelation(PreparePairJob(image, templ, templPairs, result, kernels.pairBlock, buffers));
      return;
    case RowSumsInput::kImageRows: break;
  }
  kernels.rowCorrelation(RowCorrelationJob{image.data, image.step[0], templ.data, templ.step[0], templ.rows, templ.cols,
                                           result.ptr<float>(), result.step[0] / sizeof(float), result.rows,
                                           result.cols});
}

void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result, const KernelSet& kernels) {
  CorrelationBuffers buffers;
  CrossCorrelate8u(image, templ, nullptr, result, buffers, kernels);
}

void CrossCorrelate8u(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  CrossCorrelate8u(image, templ, result, ActiveKernels());
}

}  // namespace templateMatching
