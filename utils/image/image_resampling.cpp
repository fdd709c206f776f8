#include <corvina/utils/image_resampling.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "utils/common/checked_arithmetic.h"

#include "utils/common/row_offset.h"

namespace {

using corvina_internal::RowOffset;

// Truncation toward zero into 16 bits, saturating at both ends.
inline uint16_t TruncateToU16(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 65535.0f) return 65535;
  return static_cast<uint16_t>(value);
}

// The bilinear mix in the order the resize and the rotation share.
inline float BilinearMix(float p00, float p01, float p10, float p11, float fx, float fy) {
  return p01 * fx * (1.0f - fy) + p00 * (1.0f - fx) * (1.0f - fy) + p10 * (1.0f - fx) * fy + p11 * fx * fy;
}

// Cubic convolution kernel with a = -0.5.
double KeysWeight(double t) {
  const double d = std::fabs(t);
  if (d < 1.0) return 1.5 * d * d * d - 2.5 * d * d + 1.0;
  if (d < 2.0) return -0.5 * d * d * d + 2.5 * d * d - 4.0 * d + 2.0;
  return 0.0;
}

// Base index and the four weights of one bicubic axis. The fraction comes
// from the unclamped position; the base keeps base - 1 .. base + 2 inside.
struct BicubicTaps {
  int base;
  double weight[4];
};

BicubicTaps BicubicTapsAt(float position, int size) {
  const int index = static_cast<int>(position);
  const double fraction = static_cast<double>(position) - index;
  BicubicTaps taps;
  taps.base = index <= 0 ? 1 : index;
  if (taps.base > size - 3) taps.base = size - 3;
  taps.weight[0] = KeysWeight(fraction + 1.0);
  taps.weight[1] = KeysWeight(fraction);
  taps.weight[2] = KeysWeight(fraction - 1.0);
  taps.weight[3] = KeysWeight(fraction - 2.0);
  return taps;
}

// One axis of a centre-size box: the start is kept at 1 or more, the end at
// most limit - 2 once the box reaches the limit.
void CentreSpanToCorners(int centre, int size, int limit, int32_t* lo, int32_t* hi) {
  int start = centre - (size >> 1);
  if (start <= 0) start = 1;
  *lo = start;
  // limit - 2 in 64 bits, held at INT_MIN for image sizes within 2 of it.
  const int64_t lastKept = std::max<int64_t>(int64_t{limit} - 2, INT32_MIN);
  *hi = (start + size >= limit) ? static_cast<int32_t>(lastKept) : start + size - 1;
}

}  // namespace

void IMGO_Resize(const uint16_t* src, tagSize32S srcSize, uint16_t* dst, tagSize32S dstSize) {
  const int srcWidth = srcSize.width;
  const int srcHeight = srcSize.height;
  if (dstSize.width <= 0 || dstSize.height <= 0) return;
  // Every output reads a 2 x 2 neighbourhood.
  if (srcWidth < 2 || srcHeight < 2) return;
  const float sx = static_cast<float>(srcWidth) / static_cast<float>(dstSize.width);
  const float sy = static_cast<float>(srcHeight) / static_cast<float>(dstSize.height);
  const float lastRow = static_cast<float>(srcHeight - 2);
  const float lastColumn = static_cast<float>(srcWidth - 2);
  for (int i = 0; i < dstSize.height; ++i) {
    const float v = std::min(static_cast<float>(i) * sy, lastRow);
    const int r = static_cast<int>(v);
    const float fy = v - static_cast<float>(r);
    const uint16_t* row0 = src + RowOffset(r, 0, srcWidth);
    const uint16_t* row1 = row0 + srcWidth;
    for (int j = 0; j < dstSize.width; ++j) {
      const float u = std::min(static_cast<float>(j) * sx, lastColumn);
      const int c = static_cast<int>(u);
      const float fx = u - static_cast<float>(c);
      *dst++ = TruncateToU16(BilinearMix(row0[c], row0[c + 1], row1[c], row1[c + 1], fx, fy));
    }
  }
}

void Bicubic(const uint16_t* src, int srcWidth, int srcHeight, uint16_t* dst, int dstWidth, int dstHeight) {
  if (dstWidth <= 0 || dstHeight <= 0) return;
  // Every output reads a 4 x 4 neighbourhood.
  if (srcWidth < 4 || srcHeight < 4) return;
  const float scaleX = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
  const float scaleY = static_cast<float>(srcHeight) / static_cast<float>(dstHeight);
  for (int i = 0; i < dstHeight; ++i) {
    const BicubicTaps ty = BicubicTapsAt(scaleY * static_cast<float>(i), srcHeight);
    for (int j = 0; j < dstWidth; ++j) {
      const BicubicTaps tx = BicubicTapsAt(scaleX * static_cast<float>(j), srcWidth);
      double sum = 0.0;
      for (int m = 0; m < 4; ++m) {
        const uint16_t* row = src + RowOffset(ty.base - 1 + m, tx.base - 1, srcWidth);
        for (int n = 0; n < 4; ++n) sum += static_cast<double>(row[n]) * ty.weight[m] * tx.weight[n];
      }
      const int value = static_cast<int>(sum + 0.5);
      *dst++ = static_cast<uint16_t>(value >= 256 ? 255 : (value < 0 ? 0 : value));
    }
  }
}

void IMGO_RotateImg(const uint16_t* src, int srcWidth, int srcHeight, float angle, uint16_t* dst, int dstWidth,
                    int dstHeight) {
  // An angle that is not finite has no rotation: nothing is written.
  if (dstWidth <= 0 || dstHeight <= 0 || !std::isfinite(angle)) return;
  const float t = angle / 180.0f * 3.1415927f;
  const float c = std::cos(t);
  const float s = std::sin(t);
  const float centreU = static_cast<float>(srcWidth / 2);
  const float centreV = static_cast<float>(srcHeight / 2);
  auto sample = [&](int64_t row, int64_t column) -> float {
    if (row < 0 || row >= srcHeight || column < 0 || column >= srcWidth) return 0.0f;
    return src[RowOffset(row, column, srcWidth)];
  };
  for (int r = 0; r < dstHeight; ++r) {
    const float i = static_cast<float>((dstHeight >> 1) - r);
    for (int j = 0; j < dstWidth; ++j) {
      const float g = static_cast<float>(j - dstWidth / 2);
      const float u = centreU + (c * g + s * i);
      const float v = centreV - (c * i - s * g);
      // Rounding down (not toward zero) keeps both fractions in [0, 1) for
      // positions left of or above the source, whose missing neighbours read 0.
      // Positions far outside (possible for sizes past 2^30) stop two samples
      // beyond the edge, where all four neighbours still read 0.
      const int r0 = corvina_internal::TruncateClamped(std::floor(v), -2, srcHeight, -2);
      const int c0 = corvina_internal::TruncateClamped(std::floor(u), -2, srcWidth, -2);
      const float fx = u - static_cast<float>(c0);
      const float fy = v - static_cast<float>(r0);
      *dst++ = TruncateToU16(BilinearMix(sample(r0, c0), sample(r0, int64_t{c0} + 1), sample(int64_t{r0} + 1, c0),
                                         sample(int64_t{r0} + 1, int64_t{c0} + 1), fx, fy));
    }
  }
}

void IMGO_QVSGetSubRect_FILLIN(const uint16_t* src, uint16_t* dst, int16_t srcWidth, int16_t srcHeight,
                               tagRect32S rect) {
  if (rect.width <= 0 || rect.height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  const bool inside = rect.x >= 0 && rect.y >= 0 && static_cast<int64_t>(rect.x) + rect.width <= srcWidth &&
                      static_cast<int64_t>(rect.y) + rect.height <= srcHeight;
  for (int k = 0; k < rect.height; ++k) {
    uint16_t* out = dst + RowOffset(k, 0, rect.width);
    if (inside) {
      std::copy_n(src + RowOffset(rect.y + k, rect.x, srcWidth), rect.width, out);
      continue;
    }
    const int row = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(rect.y) + k, 0, srcHeight - 1));
    const uint16_t* line = src + RowOffset(row, 0, srcWidth);
    for (int l = 0; l < rect.width; ++l)
      out[l] = line[std::clamp<int64_t>(static_cast<int64_t>(rect.x) + l, 0, srcWidth - 1)];
  }
}

void IMGO_CenRect16S2MMRect32S(tagCENTERRECT box, tagMINMAXRECT32S* out, int imageWidth, int imageHeight) {
  CentreSpanToCorners(box.cx, box.width, imageWidth, &out->minX, &out->maxX);
  CentreSpanToCorners(box.cy, box.height, imageHeight, &out->minY, &out->maxY);
}

void IMGO_MMRect32S2CenRect16S(tagMINMAXRECT32S box, tagCENTERRECT* out) {
  // Sizes and centres in 64 bits: corners near the int32 limits overflow int.
  // Only the narrowing to 16 bits wraps, as documented.
  out->width = static_cast<int16_t>(int64_t{box.maxX} + 1 - box.minX);
  out->height = static_cast<int16_t>(int64_t{box.maxY} + 1 - box.minY);
  out->cx = static_cast<int16_t>((int64_t{box.maxX} + box.minX) >> 1);
  out->cy = static_cast<int16_t>((int64_t{box.maxY} + box.minY) >> 1);
  out->area = out->width * out->height;
}

bool IMGO_IsPoint16SOutImg(int imageWidth, int imageHeight, tagPoint16S p) {
  // p + 10 instead of size - 10, which overflows for sizes near INT_MIN.
  return p.x <= 9 || p.x + 10 >= imageWidth || p.y <= 9 || p.y + 10 >= imageHeight;
}

bool IMGO_IsPoint32FOutImg(int imageWidth, int imageHeight, tagPoint32F p) {
  // A coordinate that is not a number lies nowhere in the image.
  return !(p.x >= 0.0f && p.x < static_cast<float>(imageWidth) && p.y >= 0.0f && p.y < static_cast<float>(imageHeight));
}

bool IMGO_IsMMRect32SOutImg(int imageWidth, int imageHeight, const tagMINMAXRECT32S* box) {
  return box->minX < 0 || box->maxX >= imageWidth || box->minY < 0 || box->maxY >= imageHeight;
}
