// One pixel of the bilinear warp in the fixed point of cv::warpAffine, shared
// by the scalar warp and the vector kernels' edges. Internal linkage: every
// translation unit, whatever instruction set it is built for, has its own.
#ifndef CORVINA_WARP_PIXEL_H
#define CORVINA_WARP_PIXEL_H

#include <cstddef>
#include <cstdint>

#include "matching/kernels/kernel_sets.h"

namespace templateMatching {
namespace {

constexpr int kWarpPositionBits = 10;  // matrix terms in 1/1024 pixel
constexpr int kWarpFractionBits = 5;   // source positions in 1/32 pixel
constexpr int kWarpFraction = 1 << kWarpFractionBits;

// One bilinear value from weights (32 - fx, fx) x (32 - fy, fy): the
// library's 15-bit weights are these times 32, so its rounding shift by 15
// is this one by 10.
inline uint8_t WarpBlend(int p00, int p01, int p10, int p11, int fx, int fy) {
  const int top = (kWarpFraction - fx) * p00 + fx * p01;
  const int bottom = (kWarpFraction - fx) * p10 + fx * p11;
  return static_cast<uint8_t>(((kWarpFraction - fy) * top + fy * bottom + (1 << 9)) >> 10);
}

// One destination pixel from its source position in 1/32 pixel. The library
// saturates whole coordinates to 16 bits; with source sides below 2^15 - 1
// (the only ones it takes) that changes no value, so they are used as they are.
inline uint8_t WarpPixel(const WarpSource& src, int32_t fixedX, int32_t fixedY, uint8_t border) {
  const int sx = fixedX >> kWarpFractionBits, sy = fixedY >> kWarpFractionBits;
  const int fx = fixedX & (kWarpFraction - 1), fy = fixedY & (kWarpFraction - 1);
  if (static_cast<unsigned>(sx) < static_cast<unsigned>(src.cols - 1) &&
      static_cast<unsigned>(sy) < static_cast<unsigned>(src.rows - 1)) {
    const uint8_t* p = src.data + sy * src.step + sx;
    return WarpBlend(p[0], p[1], p[src.step], p[src.step + 1], fx, fy);
  }
  // Near or past the edge: taps outside read the border value.
  const auto tap = [&](int cx, int cy) -> int {
    return cx >= 0 && cy >= 0 && cx < src.cols && cy < src.rows ? src.data[cy * src.step + cx] : border;
  };
  return WarpBlend(tap(sx, sy), tap(sx + 1, sy), tap(sx, sy + 1), tap(sx + 1, sy + 1), fx, fy);
}

// Pixels [begin, end) of one destination row, one by one; dx, dy are the
// column terms and x0, y0 the row terms of the source position in 1/1024.
inline void WarpRowScalar(const WarpSource& src, const int32_t* dx, const int32_t* dy, int32_t x0, int32_t y0,
                          int begin, int end, uint8_t border, uint8_t* out) {
  constexpr int shift = kWarpPositionBits - kWarpFractionBits;
  for (int x = begin; x < end; ++x) out[x] = WarpPixel(src, (x0 + dx[x]) >> shift, (y0 + dy[x]) >> shift, border);
}

}  // namespace
}  // namespace templateMatching

#endif  // CORVINA_WARP_PIXEL_H
