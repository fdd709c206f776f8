// Halving and quartering pyramids of 16-bit images. Each vector kernel is
// followed by a scalar tail through the same per-sample helpers that the
// scalar references use, so both paths give identical samples.
#include <opencv2/core/hal/intrin.hpp>

#include <cstddef>

#include <corvina/utils/image_resampling.h>

#include "utils/common/row_offset.h"
#include "utils/image/image_kernels.h"

namespace {

using corvina_internal::RowOffset;

// floor((a + b) / 2) without leaving 16 bits.
inline uint16_t Halve(uint16_t a, uint16_t b) { return static_cast<uint16_t>((a & b) + ((a ^ b) >> 1)); }

// Nested halving of the 2 x 2 block whose top-left sample is top[2k].
inline uint16_t NestedBlock2(const uint16_t* top, const uint16_t* bottom, int k) {
  const int c = 2 * k;
  return Halve(Halve(top[c], top[c + 1]), Halve(bottom[c], bottom[c + 1]));
}

// Exact floor of the mean of the same block.
inline uint16_t MeanBlock2(const uint16_t* top, const uint16_t* bottom, int k) {
  const int c = 2 * k;
  return static_cast<uint16_t>((top[c] + top[c + 1] + bottom[c] + bottom[c + 1]) >> 2);
}

inline uint16_t NestedRow4(const uint16_t* row, int c) {
  return Halve(Halve(row[c], row[c + 1]), Halve(row[c + 2], row[c + 3]));
}

// Nested halving of the 4 x 4 block whose top-left sample is rows[0][4k].
inline uint16_t NestedBlock4(const uint16_t* const rows[4], int k) {
  const int c = 4 * k;
  return Halve(Halve(NestedRow4(rows[0], c), NestedRow4(rows[1], c)),
               Halve(NestedRow4(rows[2], c), NestedRow4(rows[3], c)));
}

// Outputs first .. count-1 of a row: the tail of a vector row, or all of it.
void HalveRowFrom(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int first, int count) {
  for (int k = first; k < count; ++k) out[k] = NestedBlock2(top, bottom, k);
}

void QuarterRowFrom(const uint16_t* const rows[4], uint16_t* out, int first, int count) {
  for (int k = first; k < count; ++k) out[k] = NestedBlock4(rows, k);
}

// The scalar references of the row kernels: whole rows through the same
// per-sample helpers that finish each vector row.
void HalveRowScalar(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int count) {
  HalveRowFrom(top, bottom, out, 0, count);
}
void QuarterRowScalar(const uint16_t* const rows[4], uint16_t* out, int count) { QuarterRowFrom(rows, out, 0, count); }

#if CV_SIMD128
inline cv::v_uint16x8 Halve(const cv::v_uint16x8& a, const cv::v_uint16x8& b) { return (a & b) + ((a ^ b) >> 1); }

// Eight outputs from 16 samples of each row per step; the last step ends at
// column 2 * count - 1, inside both rows.
void HalveRow(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    cv::v_uint16x8 topEven, topOdd, bottomEven, bottomOdd;
    cv::v_load_deinterleave(top + 2 * k, topEven, topOdd);
    cv::v_load_deinterleave(bottom + 2 * k, bottomEven, bottomOdd);
    cv::v_store(out + k, Halve(Halve(topEven, topOdd), Halve(bottomEven, bottomOdd)));
  }
  HalveRowFrom(top, bottom, out, k, count);
}

inline cv::v_uint16x8 QuarterRowVector(const uint16_t* row) {
  cv::v_uint16x8 p0, p1, p2, p3;
  cv::v_load_deinterleave(row, p0, p1, p2, p3);
  return Halve(Halve(p0, p1), Halve(p2, p3));
}

// Eight outputs from 32 samples of each row per step, ending at column
// 4 * count - 1.
void QuarterRow(const uint16_t* const rows[4], uint16_t* out, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const int c = 4 * k;
    cv::v_store(out + k, Halve(Halve(QuarterRowVector(rows[0] + c), QuarterRowVector(rows[1] + c)),
                               Halve(QuarterRowVector(rows[2] + c), QuarterRowVector(rows[3] + c))));
  }
  QuarterRowFrom(rows, out, k, count);
}
#else
void HalveRow(const uint16_t* top, const uint16_t* bottom, uint16_t* out, int count) {
  HalveRowScalar(top, bottom, out, count);
}
void QuarterRow(const uint16_t* const rows[4], uint16_t* out, int count) { QuarterRowScalar(rows, out, count); }
#endif

using HalveRowKernel = void (*)(const uint16_t*, const uint16_t*, uint16_t*, int);
using QuarterRowKernel = void (*)(const uint16_t* const[4], uint16_t*, int);

// A width of 15 or less takes the exact mean: at most seven outputs a row,
// too few for a vector step anyway.
void ReduceImage2(const uint16_t* src, uint16_t* dst, int width, int height, HalveRowKernel kernel) {
  const int outWidth = width / 2;
  const int outHeight = height / 2;
  for (int r = 0; r < outHeight; ++r) {
    const uint16_t* top = src + RowOffset(2 * r, 0, width);
    const uint16_t* bottom = top + width;
    uint16_t* out = dst + RowOffset(r, 0, outWidth);
    if (width >= 16) {
      kernel(top, bottom, out, outWidth);
    } else {
      for (int k = 0; k < outWidth; ++k) out[k] = MeanBlock2(top, bottom, k);
    }
  }
}

// The region's maxima are exclusive; output rows are packed at the output width.
void ReduceRegion2(const uint16_t* src, uint16_t* dst, int stride, tagMINMAXRECT roi, HalveRowKernel kernel) {
  const int regionWidth = roi.maxX - roi.minX;
  const int regionHeight = roi.maxY - roi.minY;
  const int outWidth = regionWidth / 2;
  if (outWidth <= 0) return;
  for (int r = 0; 2 * r + 1 < regionHeight; ++r) {
    const uint16_t* top = src + RowOffset(roi.minY + 2 * r, roi.minX, stride);
    kernel(top, top + stride, dst + RowOffset(r, 0, outWidth), outWidth);
  }
}

void ReduceRegion4(const uint16_t* src, uint16_t* dst, int stride, tagMINMAXRECT roi, QuarterRowKernel kernel) {
  const int regionWidth = roi.maxX - roi.minX;
  const int regionHeight = roi.maxY - roi.minY;
  const int outWidth = regionWidth / 4;
  if (outWidth <= 0) return;
  for (int r = 0; 4 * r + 3 < regionHeight; ++r) {
    const uint16_t* first = src + RowOffset(roi.minY + 4 * r, roi.minX, stride);
    const uint16_t* const rows[4] = {first, first + stride, first + 2 * stride, first + 3 * stride};
    kernel(rows, dst + RowOffset(r, 0, outWidth), outWidth);
  }
}

}  // namespace

void Pyramid(const uint16_t* src, uint16_t* dst, int width, int height) {
  ReduceImage2(src, dst, width, height, HalveRow);
}

void PyramidScalar(const uint16_t* src, uint16_t* dst, int width, int height) {
  ReduceImage2(src, dst, width, height, HalveRowScalar);
}

void Pyramid2(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  ReduceRegion2(src, dst, stride, roi, HalveRow);
}

void Pyramid2Scalar(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  ReduceRegion2(src, dst, stride, roi, HalveRowScalar);
}

void Pyramid4(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  ReduceRegion4(src, dst, stride, roi, QuarterRow);
}

void Pyramid4Scalar(const uint16_t* src, uint16_t* dst, int stride, int /*height*/, tagMINMAXRECT roi) {
  ReduceRegion4(src, dst, stride, roi, QuarterRowScalar);
}
