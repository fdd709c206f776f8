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

#include "matching/pattern_matching.h"

namespace templateMatching {

namespace {

constexpr int kPositionBits = 10;  // matrix terms in 1/1024 pixel
constexpr int kFractionBits = 5;   // source positions in 1/32 pixel
constexpr int kFraction = 1 << kFractionBits;

// The library's double-to-int rounding (nearest, ties to even).
inline int32_t RoundToInt(double v) { return cv::saturate_cast<int32_t>(v); }

// One bilinear value from weights (32 - fx, fx) x (32 - fy, fy): the
// library's 15-bit weights are these times 32, so its rounding shift by 15
// is this one by 10.
inline uint8_t Blend(int p00, int p01, int p10, int p11, int fx, int fy) {
  const int top = (kFraction - fx) * p00 + fx * p01;
  const int bottom = (kFraction - fx) * p10 + fx * p11;
  return static_cast<uint8_t>(((kFraction - fy) * top + fy * bottom + (1 << 9)) >> 10);
}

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

// One destination pixel from its fixed-point source position.
inline uint8_t WarpPixel(const cv::Mat& src, int32_t fixedX, int32_t fixedY, uint8_t border) {
  // The library saturates whole coordinates to 16 bits; with sides below
  // 2^15 - 1 that changes no value, so they are used as they are.
  const int sx = fixedX >> kFractionBits, sy = fixedY >> kFractionBits;
  const int fx = fixedX & (kFraction - 1), fy = fixedY & (kFraction - 1);
  const size_t step = src.step[0];
  if (static_cast<unsigned>(sx) < static_cast<unsigned>(src.cols - 1) &&
      static_cast<unsigned>(sy) < static_cast<unsigned>(src.rows - 1)) {
    const uint8_t* p = src.data + sy * step + sx;
    return Blend(p[0], p[1], p[step], p[step + 1], fx, fy);
  }
  // Near or past the edge: taps outside read the border value.
  const auto tap = [&](int cx, int cy) -> int {
    return cx >= 0 && cy >= 0 && cx < src.cols && cy < src.rows ? src.data[cy * step + cx] : border;
  };
  return Blend(tap(sx, sy), tap(sx + 1, sy), tap(sx, sy + 1), tap(sx + 1, sy + 1), fx, fy);
}

// Pixels [begin, end) of one destination row, one by one.
void WarpRowScalar(const cv::Mat& src, const int32_t* dx, const int32_t* dy, int32_t x0, int32_t y0, int begin,
                   int end, uint8_t border, uint8_t* out) {
  constexpr int shift = kPositionBits - kFractionBits;
  for (int x = begin; x < end; ++x) out[x] = WarpPixel(src, (x0 + dx[x]) >> shift, (y0 + dy[x]) >> shift, border);
}

// Whole destination row, four pixels a step where their 2x2 taps all lie in
// the source: the taps are read as byte pairs and blended by 16-bit
// multiply-adds in the same integer arithmetic as the scalar form.
void WarpRowVector(const cv::Mat& src, const int32_t* dx, const int32_t* dy, int32_t x0, int32_t y0, int width,
                   uint8_t border, uint8_t* out) {
  int x = 0;
#if CV_SIMD128
  constexpr int shift = kPositionBits - kFractionBits;
  const int step = static_cast<int>(src.step[0]);
  const cv::v_int32x4 rowX = cv::v_setall_s32(x0), rowY = cv::v_setall_s32(y0);
  const cv::v_int32x4 mask = cv::v_setall_s32(kFraction - 1), full = cv::v_setall_s32(kFraction);
  const cv::v_uint32x4 lastColumn = cv::v_setall_u32(static_cast<unsigned>(src.cols - 1));
  const cv::v_uint32x4 lastRow = cv::v_setall_u32(static_cast<unsigned>(src.rows - 1));
  const cv::v_uint32x4 columns = cv::v_setall_u32(static_cast<unsigned>(src.cols));
  const cv::v_uint32x4 rows = cv::v_setall_u32(static_cast<unsigned>(src.rows));
  const cv::v_int32x4 half = cv::v_setall_s32(1 << 9), one = cv::v_setall_s32(1);
  for (; x + 4 <= width; x += 4) {
    const cv::v_int32x4 fixedX = cv::v_shr<shift>(rowX + cv::v_load(dx + x));
    const cv::v_int32x4 fixedY = cv::v_shr<shift>(rowY + cv::v_load(dy + x));
    const cv::v_int32x4 sx = cv::v_shr<kFractionBits>(fixedX), sy = cv::v_shr<kFractionBits>(fixedY);
    const cv::v_uint32x4 inside = (cv::v_reinterpret_as_u32(sx) < lastColumn) & (cv::v_reinterpret_as_u32(sy) < lastRow);
    if (!cv::v_check_all(inside)) {
      // All four taps outside for every pixel (sx + 1 outside [0, cols]):
      // the border value.
      const cv::v_uint32x4 outside =
          (cv::v_reinterpret_as_u32(sx + one) > columns) | (cv::v_reinterpret_as_u32(sy + one) > rows);
      if (cv::v_check_all(outside)) {
        std::fill(out + x, out + x + 4, border);
        continue;
      }
      WarpRowScalar(src, dx, dy, x0, y0, x, x + 4, border, out);
      continue;
    }
    alignas(16) int32_t column[4], row[4];
    cv::v_store_aligned(column, sx);
    cv::v_store_aligned(row, sy);
    alignas(16) uint16_t taps[8];
    for (int j = 0; j < 4; ++j) {
      const uint8_t* p = src.data + row[j] * step + column[j];
      taps[j] = static_cast<uint16_t>(p[0] | (p[1] << 8));
      taps[4 + j] = static_cast<uint16_t>(p[step] | (p[step + 1] << 8));
    }
    cv::v_uint16x8 top, bottom;
    cv::v_expand(cv::v_reinterpret_as_u8(cv::v_load_aligned(taps)), top, bottom);
    const cv::v_int32x4 fx = fixedX & mask, fy = fixedY & mask;
    // (32 - fx, fx) in the two 16-bit halves of each lane.
    const cv::v_int16x8 weightsX = cv::v_reinterpret_as_s16((full - fx) | cv::v_shl<16>(fx));
    const cv::v_int32x4 upper = cv::v_dotprod(cv::v_reinterpret_as_s16(top), weightsX);
    const cv::v_int32x4 lower = cv::v_dotprod(cv::v_reinterpret_as_s16(bottom), weightsX);
    // Both row sums are below 2^15: paired in 16-bit halves, one more
    // multiply-add against (32 - fy, fy) blends them.
    const cv::v_int16x8 rowsY = cv::v_reinterpret_as_s16(upper | cv::v_shl<16>(lower));
    const cv::v_int16x8 weightsY = cv::v_reinterpret_as_s16((full - fy) | cv::v_shl<16>(fy));
    const cv::v_int32x4 value = cv::v_shr<10>(cv::v_dotprod(rowsY, weightsY) + half);
    const cv::v_int16x8 packed = cv::v_pack(value, value);
    alignas(16) uint8_t bytes[16];
    cv::v_store_aligned(bytes, cv::v_pack_u(packed, packed));
    std::copy(bytes, bytes + 4, out + x);
  }
#endif
  WarpRowScalar(src, dx, dy, x0, y0, x, width, border, out);
}

// The warp of either form once the matrix has been checked.
template <bool Vector>
void Warp(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& inv, cv::Size size, uint8_t border) {
  dst.create(size, CV_8UC1);
  const double scale = 1 << kPositionBits;
  // Column terms of the source position, then the row terms per row; on the
  // stack for every size the search warps.
  cv::AutoBuffer<int32_t, 4096> deltas(2 * static_cast<size_t>(size.width));
  int32_t* dx = deltas.data();
  int32_t* dy = dx + size.width;
  for (int x = 0; x < size.width; ++x) {
    dx[x] = RoundToInt(inv(0, 0) * x * scale);
    dy[x] = RoundToInt(inv(1, 0) * x * scale);
  }
  const int roundDelta = (1 << kPositionBits) / kFraction / 2;
  // The vector form forms tap offsets in 32 bits.
  const bool vectorFits = Vector && static_cast<double>(src.step[0]) * src.rows < 2147483647.0;
  for (int y = 0; y < size.height; ++y) {
    const int32_t x0 = RoundToInt((inv(0, 1) * y + inv(0, 2)) * scale) + roundDelta;
    const int32_t y0 = RoundToInt((inv(1, 1) * y + inv(1, 2)) * scale) + roundDelta;
    uint8_t* out = dst.ptr<uint8_t>(y);
    if (vectorFits) {
      WarpRowVector(src, dx, dy, x0, y0, size.width, border, out);
    } else {
      WarpRowScalar(src, dx, dy, x0, y0, 0, size.width, border, out);
    }
  }
}

// The library's own call where it is what decides: sources it refuses (sides
// of 2^15 - 1 or more), positions out of the fixed point's range, a warp in
// place.
template <bool Vector>
void WarpOrDelegate(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border) {
  CV_Assert(src.type() == CV_8UC1);
  const cv::Matx23d inv = InverseMap(m);
  if (std::max(src.cols, src.rows) >= SHRT_MAX || !FitsFixedPoint(inv, size) || src.data == dst.data || src.empty()) {
    cv::warpAffine(src, dst, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(border));
    return;
  }
  Warp<Vector>(src, dst, inv, size, border);
}

}  // namespace

void WarpAffineLinear8u(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size, uint8_t border) {
  WarpOrDelegate<true>(src, dst, m, size, border);
}

void WarpAffineLinear8uScalar(const cv::Mat& src, cv::Mat& dst, const cv::Matx23d& m, cv::Size size,
                              uint8_t border) {
  WarpOrDelegate<false>(src, dst, m, size, border);
}

}  // namespace templateMatching
