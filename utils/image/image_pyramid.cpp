// Halving and quartering pyramids of 16-bit images. Each vector kernel is
// followed by a scalar tail through the same per-sample helpers that the
// scalar references use, so both paths give identical samples.
#include <opencv2/core/hal/intrin.hpp>

#include <cstddef>

#include <corvina/utils/image_resampling.h>

#include "utils/image/image_kernels.h"

namespace {

// floor((a + b) / 2) without leaving 16 bits.
inline uint16_t halve(uint16_t a, uint16_t b) { return static_cast<uint16_t>((a & b) + ((a ^ b) >> 1)); }

// Nested halving of the 2 x 2 block whose top-left sample is top[2k].
inline uint16_t nestedBlock2(const uint16_t* top, const uint16_t* bottom, int k) {
  const int c = 2 * k;
  return halve(halve(top[c], top[c + 1]), halve(bottom[c], bottom[c + 1]));
}

// Exact floor of the mean of the same block.
inline uint16_t meanBlock2(const uint16_t* top, const uint16_t* bottom, int k) {
  const int c = 2 * k;
  return static_cast<uint16_t>((top[c] + top[c + 1] + bottom[c] + bottom[c + 1]) >> 2);
}

inline uint16_t nestedRow4(const uint16_t* row, int c) {
  return halve(halve(row[c], row[c + 1]), halve(row[c + 2], row[c + 3]));
}

// Nested halving of the 4 x 4 block whose top-left sample is rows[0][4k].
inline uint16_t nestedBlock4(const uint16_t* const rows[4], int k) {
  const int c = 4 * k;
  return halve(halve(nestedRow4(rows[0], c), nestedRow4(rows[1], c)),
               halve(nestedRow4(rows[2], c), nestedRow4(rows[3], c)));
}

void halveRowScalar(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int first, int count) {
  for (int k = first; k < count; ++k) out[k] = nestedBlock2(top, bottom, k);
}

void quarterRowScalar(const uint16_t* const rows[4], uint16_t* out, int first, int count) {
  for (int k = first; k < count; ++k) out[k] = nestedBlock4(rows, k);
}

#if CV_SIMD128
inline cv::v_uint16x8 halve(const cv::v_uint16x8& a, const cv::v_uint16x8& b) { return (a & b) + ((a ^ b) >> 1); }

// Eight outputs from 16 samples of each row per step; the last step ends at
// column 2 * count - 1, inside both rows.
void halveRow(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    cv::v_uint16x8 topEven, topOdd, bottomEven, bottomOdd;
    cv::v_load_deinterleave(top + 2 * k, topEven, topOdd);
    cv::v_load_deinterleave(bottom + 2 * k, bottomEven, bottomOdd);
    cv::v_store(out + k, halve(halve(topEven, topOdd), halve(bottomEven, bottomOdd)));
  }
  halveRowScalar(top, bottom, out, k, count);
}

inline cv::v_uint16x8 quarterRowVector(const uint16_t* row) {
  cv::v_uint16x8 p0, p1, p2, p3;
  cv::v_load_deinterleave(row, p0, p1, p2, p3);
  return halve(halve(p0, p1), halve(p2, p3));
}

// Eight outputs from 32 samples of each row per step, ending at column
// 4 * count - 1.
void quarterRow(const uint16_t* const rows[4], uint16_t* out, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const int c = 4 * k;
    cv::v_store(out + k, halve(halve(quarterRowVector(rows[0] + c), quarterRowVector(rows[1] + c)),
                               halve(quarterRowVector(rows[2] + c), quarterRowVector(rows[3] + c))));
  }
  quarterRowScalar(rows, out, k, count);
}
#else
void halveRow(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int count) {
  halveRowScalar(top, bottom, out, 0, count);
}
void quarterRow(const uint16_t* const rows[4], uint16_t* out, int count) { quarterRowScalar(rows, out, 0, count); }
#endif

void halveRowRef(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int count) {
  halveRowScalar(top, bottom, out, 0, count);
}
void quarterRowRef(const uint16_t* const rows[4], uint16_t* out, int count) {
  quarterRowScalar(rows, out, 0, count);
}

using HalveRowKernel = void (*)(const uint16_t*, const uint16_t*, uint16_t*, int);
using QuarterRowKernel = void (*)(const uint16_t* const[4], uint16_t*, int);

inline const uint16_t* rowAt(const uint16_t* src, int stride, int x, int y) {
  return src + static_cast<std::ptrdiff_t>(y) * stride + x;
}

// A width of 15 or less takes the exact mean: at most seven outputs a row,
// too few for a vector step anyway.
void reduceImage2(const uint16_t* src, uint16_t* dst, int width, int height, HalveRowKernel kernel) {
  const int outWidth = width / 2;
  const int outHeight = height / 2;
  for (int r = 0; r < outHeight; ++r) {
    const uint16_t* top = rowAt(src, width, 0, 2 * r);
    const uint16_t* bottom = top + width;
    uint16_t* out = dst + static_cast<std::ptrdiff_t>(r) * outWidth;
    if (width >= 16) {
      kernel(top, bottom, out, outWidth);
    } else {
      for (int k = 0; k < outWidth; ++k) out[k] = meanBlock2(top, bottom, k);
    }
  }
}

// The region's maxima are exclusive; output rows are packed at the output width.
void reduceRegion2(const uint16_t* src, uint16_t* dst, int stride, tagMINMAXRECT roi, HalveRowKernel kernel) {
  const int regionWidth = roi.maxX - roi.minX;
  const int regionHeight = roi.maxY - roi.minY;
  const int outWidth = regionWidth / 2;
  if (outWidth <= 0) return;
  for (int r = 0; 2 * r + 1 < regionHeight; ++r) {
    const uint16_t* top = rowAt(src, stride, roi.minX, roi.minY + 2 * r);
    kernel(top, top + stride, dst + static_cast<std::ptrdiff_t>(r) * outWidth, outWidth);
  }
}

void reduceRegion4(const uint16_t* src, uint16_t* dst, int stride, tagMINMAXRECT roi, QuarterRowKernel kernel) {
  const int regionWidth = roi.maxX - roi.minX;
  const int regionHeight = roi.maxY - roi.minY;
  const int outWidth = regionWidth / 4;
  if (outWidth <= 0) return;
  for (int r = 0; 4 * r + 3 < regionHeight; ++r) {
    const uint16_t* first = rowAt(src, stride, roi.minX, roi.minY + 4 * r);
    const uint16_t* const rows[4] = {first, first + stride, first + 2 * stride, first + 3 * stride};
    kernel(rows, dst + static_cast<std::ptrdiff_t>(r) * outWidth, outWidth);
  }
}

}  // namespace

void Pyramid(const uint16_t* src, uint16_t* dst, int width, int height) {
  reduceImage2(src, dst, width, height, halveRow);
}

void PyramidScalar(const uint16_t* src, uint16_t* dst, int width, int height) {
  reduceImage2(src, dst, width, height, halveRowRef);
}

void Pyramid2(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  reduceRegion2(src, dst, stride, roi, halveRow);
}

void Pyramid2Scalar(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  reduceRegion2(src, dst, stride, roi, halveRowRef);
}

void Pyramid4(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  reduceRegion4(src, dst, stride, roi, quarterRow);
}

void Pyramid4Scalar(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  reduceRegion4(src, dst, stride, roi, quarterRowRef);
}
