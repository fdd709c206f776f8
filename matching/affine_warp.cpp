// The bilinear warp of the rotated searches, in the fixed point of
// cv::warpAffine: the destination-to-source matrix is the inverse of the
// given one, formed in double; source positions are kept in 1/32 pixel
// (rounded from 1/1024) and each pixel is the 2x2 weighted sum of its taps
// with weights in 1/1024, taps outside the source reading the border value.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "matching/kernels/kernel_sets.h"
#include "matching/kernels/warp_pixel.h"
#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

// The library's double-to-int rounding (nearest, ties to even).
inline int32_t RoundToInt(double v) { return cv::saturate_cast<int32_t>(v); }

// The inverse of m as the library forms it.
cv::Matx23d InverseMap(const cv::Matx23d& m) {
  double d = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  d = d != 0 ? 1. / d : 0;
  const double a11 = m(1, 1) * d, a22 = m(0, 0) * d;
  const double m0 = a11, m1 = m(0, 1) * -d, m3 = m(1, 0) * -d, m4 = a22;
  const double b1 = -m0 * m(0, 2) - m1 * m(1, 2);
  const double b2 = -m3 * m(0, 2) - m4 * m(1, 2);
  return cv::Matx23d(m0, m1, b1, m3, m4, b2);
}

// Whether every fixed-point term of the warp stays far inside int32.
bool FitsFixedPoint(const cv::Matx23d& inv, cv::Size size) {
  const double limit = 1 << 20;  // pixels: 2^30 in 1/1024
  const double w = size.width, h = size.height;
  for (int r = 0; r < 2; ++r) {
    const double a = inv(r, 0), b = inv(r, 1), c = inv(r, 2);
    if (!(std::fabs(a) * w < limit && std::fabs(b) * h + std::fabs(c) < limit)) return false;
  }
  return true;
}

// RoundToInt((a i + b) 2^kWarpPositionBits) + add for i = 0 .. n - 1, four
// at a time where doubles are vectors: the same operations, whose conversion
// also rounds to nearest, ties to even; the terms lie far inside int32
// (FitsFixedPoint).
void FixedPointTerms(double a, double b, int n, int32_t add, int32_t* out) {
  const double scale = 1 << kWarpPositionBits;
  int i = 0;
#if CV_SIMD128_64F
  const cv::v_float64x2 va = cv::v_setall_f64(a), vb = cv::v_setall_f64(b), vs = cv::v_setall_f64(scale);
  const cv::v_float64x2 four = cv::v_setall_f64(4);
  const cv::v_int32x4 vadd = cv::v_setall_s32(add);
  cv::v_float64x2 low(0, 1), high(2, 3);
  for (; i + 4 <= n; i += 4, low += four, high += four) {
    cv::v_store(out + i, cv::v_round((va * low + vb) * vs, (va * high + vb) * vs) + vadd);
  }
#endif
  for (; i < n; ++i) out[i] = RoundToInt((a * i + b) * scale) + add;
}

// The warp once the matrix has been checked, by the vector kernel of
// `kernels` where it has one, else row by row in the scalar form.
void Warp(const cv::Mat& src, const uint8_t* quads, cv::Mat& dst, const cv::Matx23d& inv, cv::Size size, uint8_t border,
          const KernelSet& kernels) {
  dst.create(size, CV_8UC1);
  // Column terms of the source position (a term plus 0 is the term, and the
  // sign of a zero does not change its rounding); on the stack for every
  // size the search warps.
  cv::AutoBuffer<int32_t, 4096> deltas(2 * static_cast<size_t>(size.width));
  int32_t* dx = deltas.data();
  int32_t* dy = dx + size.width;
  FixedPointTerms(inv(0, 0), 0.0, size.width, 0, dx);
  FixedPointTerms(inv(1, 0), 0.0, size.width, 0, dy);
  const int roundDelta = (1 << kWarpPositionBits) / kWarpFraction / 2;
  // The row terms likewise, each with the rounding half of the position's
  // last dropped bits.
  cv::AutoBuffer<int32_t, 4096> rowTerms(2 * static_cast<size_t>(size.height));
  int32_t* rowX = rowTerms.data();
  int32_t* rowY = rowX + size.height;
  FixedPointTerms(inv(0, 1), inv(0, 2), size.height, roundDelta, rowX);
  FixedPointTerms(inv(1, 1), inv(1, 2), size.height, roundDelta, rowY);
  const WarpSource source{src.data, src.step[0], src.cols, src.rows, quads};
  // The vector kernels form tap offsets in 32 bits.
  const bool offsetsFit = static_cast<double>(src.step[0]) * src.rows < 2147483647.0;
  (offsetsFit ? kernels.warp : WarpScalar)(
      WarpJob{source, dx, dy, rowX, rowY, size.width, size.height, border, dst.data, dst.step[0]});
}

}  // namespace

void WarpTapQuads(const cv::Mat& src, uint8_t* quads) {
  CV_Assert(src.type() == CV_8UC1);
  for (int y = 0; y + 1 < src.rows; ++y) {
    const uint8_t* upper = src.ptr<uint8_t>(y);
    const uint8_t* lower = src.ptr<uint8_t>(y + 1);
    uint8_t* q = quads + 4 * static_cast<size_t>(y) * src.cols;
    for (int x = 0; x + 1 < src.cols; ++x, q += 4) {
      q[0] = upper[x];
      q[1] = upper[x + 1];
      q[2] = lower[x];
      q[3] = lower[x + 1];
    }
    // The last pixel of a row has no right neighbour: the warp never reads it.
    q[0] = q[1] = q[2] = q[3] = 0;
  }
}

// The library's own call where it is what decides: sources it refuses (sides
// of 2^15 - 1 or more), positions out of the fixed point's range, a warp in
// place.
void WarpAffineLinear8u(const cv::Mat& src, const uint8_t* quads, cv::Mat& dst, const cv::Matx23d& m, cv::Size size,
                        uint8_t border, const KernelSet& kernels) {
  CV_Assert(src.type() == CV_8UC1);
  const cv::Matx23d inv = InverseMap(m);
  if (std::max(src.cols, src.rows) >= SHRT_MAX || !FitsFixedPoint(inv, size) || src.data == dst.data || src.empty()) {
    cv::warpAffine(src, dst, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(border));
    return;
  }
  Warp(src, quads, dst, inv, size, border, kernels);
}

void WarpAffineLinear8u(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border,
                        const KernelSet& kernels) {
  WarpAffineLinear8u(src, nullptr, dst, m, size, border, kernels);
}

void WarpAffineLinear8u(const cv::Mat& src, const uint8_t* quads, cv::Mat& dst, const cv::Matx23d& m, cv::Size size,
                        uint8_t border) {
  WarpAffineLinear8u(src, quads, dst, m, size, border, ActiveKernels());
}

void WarpAffineLinear8u(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border) {
  WarpAffineLinear8u(src, dst, m, size, border, ActiveKernels());
}

void WarpAffineLinear8uScalar(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border) {
  WarpAffineLinear8u(src, dst, m, size, border, KernelSet());
}

}  // namespace templateMatching
