// The grey level of one sample under a linear contrast mapping, exactly and
// in the unfused form.
#ifndef CORVINA_UTILS_INGESTION_LINEAR_LEVEL_H
#define CORVINA_UTILS_INGESTION_LINEAR_LEVEL_H

#include <algorithm>
#include <cstdint>

namespace corvina_internal {

// value * gain + offset as one single-precision fused multiply-add, truncated
// toward zero and clamped to 0..255, for the gains and offsets the mappings
// produce. It is evaluated in double precision, where it is exact: value *
// gain takes 16 + 24 bits; gain >= 196 / 65536 > 2^-9 and offset = centre - a
// float put every set bit at or above 2^-32, and |sum| < 2^18, so the sum
// spans at most 50 bits. The one rounding to float is then the fused one.
inline uint8_t LinearLevel(int value, float gain, float offset) {
  const float level = static_cast<float>(static_cast<double>(value) * gain + static_cast<double>(offset));
  return static_cast<uint8_t>(std::clamp(static_cast<int>(level), 0, 255));
}

// value * gain + offset in single precision with two roundings, truncated
// and clamped: the form the vector pass evaluates where it gives every value
// the exact level.
inline uint8_t UnfusedLevel(int value, float gain, float offset) {
  const float level = static_cast<float>(value) * gain + offset;
  return static_cast<uint8_t>(std::clamp(static_cast<int>(level), 0, 255));
}

}  // namespace corvina_internal

#endif  // CORVINA_UTILS_INGESTION_LINEAR_LEVEL_H
