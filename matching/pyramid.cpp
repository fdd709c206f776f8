// The search's Gaussian pyramid, byte for byte cv::pyrDown and
// cv::buildPyramid with the default border for 8-bit one-channel images.
//
// Every output pixel is (S + 128) >> 8 of the integer sum S of the kernel
// [1 4 6 4 1]^T [1 4 6 4 1] over the source reflected about its edge pixels
// (reflect-101). S <= 255 * 256, so the row sums (<= 255 * 16) and S + 128
// fit in 16 bits, and the vector form adds in 16-bit lanes. The sums are
// exact, so the order of the two passes and the vector width do not matter.
#include <algorithm>

#include "matching/kernels/pyramid_kernels_scalar.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

void RowSums(const uint8_t* src, int n, int width, uint16_t* out, const KernelSet& kernels) {
  // Outputs from 1 until the first whose right taps pass the row's end.
  const int x = kernels.pyramidRowSums(src, n, 1, std::min(width, (n - 1) / 2), out);
  RowSumsScalar(src, n, 0, 1, out);
  RowSumsScalar(src, n, x, width, out);
}

void ColumnSums(const uint16_t* const rows[5], int width, uint8_t* dst, const KernelSet& kernels) {
  ColumnSumsScalar(rows, kernels.pyramidColumnSums(rows, width, dst), width, dst);
}

// Row sums are kept for five source rows at a time, row sy (from -2 on) in
// slot (sy + 2) % 5, so that each output row computes two new ones.
void PyrDown(const cv::Mat& src, cv::Mat& dst, uint16_t* slots, const KernelSet& kernels) {
  CV_Assert(src.type() == CV_8UC1 && !src.empty());
  CV_Assert(dst.type() == CV_8UC1 && dst.size() == PyrDownSize(src.size()));
  const int width = dst.cols;
  int next = -2;
  for (int y = 0; y < dst.rows; ++y) {
    for (; next <= 2 * y + 2; ++next) {
      RowSums(src.ptr<uint8_t>(Reflect101(next, src.rows)), src.cols, width, slots + ((next + 2) % 5) * width, kernels);
    }
    const uint16_t* rows[5];
    for (int k = 0; k < 5; ++k) rows[k] = slots + ((2 * y + k) % 5) * width;
    ColumnSums(rows, width, dst.ptr<uint8_t>(y), kernels);
  }
}

}  // namespace

cv::Size PyrDownSize(cv::Size size) { return cv::Size((size.width + 1) / 2, (size.height + 1) / 2); }

void PyrDown8u(const cv::Mat& src, cv::Mat& dst, uint16_t* rowSums, const KernelSet& kernels) {
  PyrDown(src, dst, rowSums, kernels);
}

void PyrDown8u(const cv::Mat& src, cv::Mat& dst, uint16_t* rowSums) { PyrDown(src, dst, rowSums, ActiveKernels()); }

void PyrDown8uScalar(const cv::Mat& src, cv::Mat& dst, uint16_t* rowSums) {
  static const KernelSet scalar;
  PyrDown(src, dst, rowSums, scalar);
}

void BuildPyramid8u(const cv::Mat& src, int top, std::vector<cv::Mat>& levels, PyramidBuffers& buffers) {
  CV_Assert(src.type() == CV_8UC1 && !src.empty() && top >= 0);
  levels.resize(top + 1);
  // A header without a reference count: the pyramid does not keep the
  // caller's image alive.
  levels[0] = cv::Mat(src.size(), CV_8UC1, src.data, src.step[0]);
  if (buffers.levels.size() < static_cast<size_t>(top)) buffers.levels.resize(top);
  for (int k = 1; k <= top; ++k) {
    const cv::Size size = PyrDownSize(levels[k - 1].size());
    const size_t ring = 5 * static_cast<size_t>(size.width);
    // The pixels are read as bytes, which may alias any type.
    uint16_t* memory = buffers.levels[k - 1].Get(ring + (static_cast<size_t>(size.area()) + 1) / 2);
    levels[k] = cv::Mat(size, CV_8UC1, reinterpret_cast<uint8_t*>(memory + ring));
    PyrDown8u(levels[k - 1], levels[k], memory);
  }
}

}  // namespace templateMatching
