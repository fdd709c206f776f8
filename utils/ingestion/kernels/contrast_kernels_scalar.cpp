// The contrast mapping's scalar references, which every set's passes
// (contrast_kernels.simd.h) equal and finish their rows with.
#include <cstddef>
#include <cstdint>

#include "utils/ingestion/kernels/contrast_kernel_sets.h"
#include "utils/ingestion/linear_level.h"

namespace corvina_internal {

// Bins are added to and not cleared, so a vector pass can hand over its remaining samples, even
// none, and sum the two counts.
BracketCounts CountAroundBracketScalar(const BracketPass& pass) {
  BracketCounts counts{0, 0};
  for (int i = 0; i < pass.n; ++i) {
    const int value = pass.src[i] ^ pass.mask;
    if (value < pass.lowest) {
      ++counts.below;
    } else if (value > pass.highest) {
      ++counts.above;
    } else {
      // Both bounds are inclusive, so bins needs highest - lowest + 1 entries: with bounds 100 and
      // 103, value 102 adds to bins[2].
      ++pass.bins[value - pass.lowest];
    }
  }
  return counts;
}

void CountAboveLimitsScalar(const LadderPass& pass) {
  for (int r = 0; r < pass.rows; ++r) {
    const uint16_t* row = pass.src + r * pass.step;
    for (int i = 0; i < pass.cols; ++i) {
      if (pass.copy != nullptr) pass.copy[static_cast<size_t>(r) * pass.cols + i] = row[i];
      const int value = row[i] ^ pass.mask;
      // The comparison adds 0 or 1, and a value equal to a limit adds nothing.
      for (int j = 0; j < kLadderBounds; ++j) pass.above[j] += value > pass.limits[j];
    }
  }
}

void MapUnfusedScalar(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  for (int i = 0; i < n; ++i) dst[i] = UnfusedLevel(src[i] ^ mask, gain, offset);
}

// Unlike the unfused form, LinearLevel sums in double and rounds to float once, so levels can
// differ near whole numbers.
void MapExactScalar(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  for (int i = 0; i < n; ++i) dst[i] = LinearLevel(src[i] ^ mask, gain, offset);
}

}  // namespace corvina_internal
