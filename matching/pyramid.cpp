// The search's Gaussian pyramid, byte for byte cv::pyrDown and
// cv::buildPyramid with the default border for 8-bit one-channel images.
//
// Every output pixel is (S + 128) >> 8 of the integer sum S of the kernel
// [1 4 6 4 1]^T [1 4 6 4 1] over the source reflected about its edge pixels
// (reflect-101). S <= 255 * 256, so the row sums (<= 255 * 16) and S + 128
// fit in 16 bits, and the vector form adds in 16-bit lanes. The sums are
// exact, so the order of the two passes and the vector width do not matter.
#include <algorithm>

#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// cv::borderInterpolate(p, n, BORDER_REFLECT_101): a side of one pixel
// reflects everything onto it.
int Reflect101(int p, int n) {
  if (n == 1) return 0;
  while (p < 0 || p >= n) p = p < 0 ? -p : 2 * (n - 1) - p;
  return p;
}

// Row sums 1 4 6 4 1 of source row `src` (n pixels) about columns 2x for
// the outputs x in [first, last), taps reflected at the row's ends.
void RowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out) {
  for (int x = first; x < last; ++x) {
    const int c = 2 * x;
    out[x] =
        static_cast<uint16_t>(src[Reflect101(c - 2, n)] + 4 * (src[Reflect101(c - 1, n)] + src[Reflect101(c + 1, n)]) +
                              6 * src[c] + src[Reflect101(c + 2, n)]);
  }
}

// Column sums 1 4 6 4 1 of five rows of row sums, rounded and scaled by
// 2^-8, for the outputs in [first, last).
void ColumnSumsScalar(const uint16_t* const rows[5], int first, int last, uint8_t* dst) {
  for (int x = first; x < last; ++x) {
    const int s = rows[0][x] + 4 * (rows[1][x] + rows[3][x]) + 6 * rows[2][x] + rows[4][x];
    dst[x] = static_cast<uint8_t>((s + 128) >> 8);
  }
}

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

int PyramidRowSumsScalar(const uint8_t* src, int n, int first, int last, uint16_t* out) {
  RowSumsScalar(src, n, first, last, out);
  return std::max(first, last);
}

int PyramidColumnSumsScalar(const uint16_t* const rows[5], int last, uint8_t* dst) {
  ColumnSumsScalar(rows, 0, last, dst);
  return last;
}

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
