// The refinement's raw correlation: every cell is the float sum of the
// template's exact integer row sums, added in row order.
//
// The vector forms (matching/search_kernels.simd.h) multiply pixel pairs, a
// lane of placements per multiply-add, with one float conversion and addition per
// row and placement: with 128-bit vectors over the pixel-pair image of the
// exact kernel, with AVX2 forming each image row's pairs as it reads them.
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

uint32_t DotRow8uScalar(const uint8_t* a, const uint8_t* b, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(a[i]) * b[i];
  return sum;
}

void CrossCorrelate8uScalar(const cv::Mat& image, const cv::Mat& templ, cv::Mat& result) {
  PrepareResult(image, templ, result);
  RowCorrelationScalar(RowCorrelationJob{image.data, image.step[0], templ.data, templ.step[0], templ.rows, templ.cols,
                                         result.ptr<float>(), result.step[0] / sizeof(float), result.rows,
                                         result.cols});
}

namespace {

// Every cell of a result: the float sum, in row order, of the exact row sums
// rowSum(y, x, r) of template row r at placement (x, y).
template <typename RowSum>
void SumRows(float* result, size_t step, int rows, int cols, int templRows, RowSum rowSum) {
  FillCells(result, step, rows, cols, [&](int y, int x) {
    float cell = 0.f;
    for (int r = 0; r < templRows; ++r) cell += static_cast<float>(rowSum(y, x, r));
    return cell;
  });
}

}  // namespace

void RowCorrelationScalar(const RowCorrelationJob& job) {
  SumRows(job.result, job.resultStep, job.resultRows, job.resultCols, job.templRows, [&job](int y, int x, int r) {
    return DotRow8uScalar(job.templ + r * job.templStep, job.image + (y + r) * job.imageStep + x, job.templCols);
  });
}

void PairRowCorrelationScalar(const PairCorrelationJob& job) {
  const int pairsPerRow = (job.templCols + 1) / 2;
  SumRows(job.result, job.resultStep, job.resultRows, job.resultCols, job.templRows, [&](int y, int x, int r) {
    const int16_t* entry = job.pairs + (y + r) * job.pairRowStep + 2 * x;
    return PackedRowSum<2>(job.templPairs + r * pairsPerRow, job.templCols,
                           [entry](int c) { return PackedPixel<2>(entry, c); });
  });
}

void RowPairsCorrelationScalar(const RowPairsJob& job) {
  const int pairsPerRow = (job.templCols + 1) / 2;
  SumRows(job.result, job.resultStep, job.resultRows, job.resultCols, job.templRows, [&](int y, int x, int r) {
    const uint8_t* row = job.rows[y + r] + x;
    return PackedRowSum<2>(job.templPairs + r * pairsPerRow, job.templCols,
                           [row](int c) { return static_cast<uint32_t>(row[c]); });
  });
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
