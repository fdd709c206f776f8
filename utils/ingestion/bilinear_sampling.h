// Bilinear sampling of a frame block, shared by the resampling extractors:
// one rule for the neighbours, the weights and the order of operations.
#ifndef CORVINA_BILINEAR_SAMPLING_H
#define CORVINA_BILINEAR_SAMPLING_H

#include <algorithm>
#include <array>
#include <cstdint>

#include <corvina/interface_records.h>

namespace corvina_internal {

// Neighbour pair and weight of one bilinear axis of `size` pixels: positions
// past size - 2 or at most 0 take the edge pair with weight 0.
struct BilinearTap {
  int first;
  int second;
  float fraction;
};

inline BilinearTap BilinearTapAt(float position, int size) {
  // A one-pixel axis has no second neighbour; its weight is 0 there anyway,
  // so reading the first one again keeps the result and the read in bounds.
  const int last = size - 1;
  if (position > static_cast<float>(size - 2)) {
    const int first = size - 2 > 0 ? size - 2 : 0;
    return {first, std::min(first + 1, last), 0.0f};
  }
  if (position <= 0.0f) return {0, std::min(1, last), 0.0f};
  const int first = static_cast<int>(position);
  return {first, first + 1, position - static_cast<float>(first)};
}

// Samples the block `rect` of a width x height frame at dstWidth x dstHeight
// positions spaced rect size / output size apart, in single precision, for
// each of the Channels values that pixel(px, py) returns; every value is
// truncated to 16 bits, then converted to Out. The caller checks that the
// frame has the neighbours it needs.
template <int Channels, typename Out, typename Pixel>
void SampleBilinear(int width, int height, tagRect32S rect, Out* dst, int dstWidth, int dstHeight, Pixel pixel) {
  if (dstWidth <= 0 || dstHeight <= 0) return;
  const float stepX = static_cast<float>(rect.width) / static_cast<float>(dstWidth);
  const float stepY = static_cast<float>(rect.height) / static_cast<float>(dstHeight);
  for (int j = 0; j < dstHeight; ++j) {
    const BilinearTap ty = BilinearTapAt(static_cast<float>(rect.y) + static_cast<float>(j) * stepY, height);
    const float fy = ty.fraction;
    for (int i = 0; i < dstWidth; ++i) {
      const BilinearTap tx = BilinearTapAt(static_cast<float>(rect.x) + static_cast<float>(i) * stepX, width);
      const float fx = tx.fraction;
      const std::array<uint16_t, Channels> p00 = pixel(tx.first, ty.first);
      const std::array<uint16_t, Channels> p10 = pixel(tx.second, ty.first);
      const std::array<uint16_t, Channels> p01 = pixel(tx.first, ty.second);
      const std::array<uint16_t, Channels> p11 = pixel(tx.second, ty.second);
      for (int k = 0; k < Channels; ++k) {
        const float value = static_cast<float>(p00[k]) * (1.0f - fx) * (1.0f - fy) +
                            static_cast<float>(p10[k]) * fx * (1.0f - fy) +
                            static_cast<float>(p01[k]) * (1.0f - fx) * fy + static_cast<float>(p11[k]) * fx * fy;
        *dst++ = static_cast<Out>(static_cast<uint16_t>(value));
      }
    }
  }
}

}  // namespace corvina_internal

#endif  // CORVINA_BILINEAR_SAMPLING_H
