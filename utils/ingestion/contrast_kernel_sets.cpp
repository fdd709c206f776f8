// The contrast mapping's scalar references, its baseline vector passes
// (128-bit universal intrinsics) and its table of each instruction set.
#include "utils/ingestion/contrast_kernel_sets.h"

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include "utils/ingestion/linear_level.h"

#define CORVINA_KERNEL_NAMESPACE baseline
#include "utils/ingestion/contrast_kernels.simd.h"
#undef CORVINA_KERNEL_NAMESPACE

namespace corvina_internal {

#ifdef CORVINA_HAVE_AVX2_KERNELS
namespace avx2 {
ContrastKernels Kernels();
}  // namespace avx2
#endif

// Counts are added to `bins` without clearing them, so the caller passes zeroed bins with room for
// highest - lowest + 1 entries.
BracketCounts CountAroundBracketScalar(const BracketPass& pass) {
  BracketCounts counts{0, 0};
  for (int i = 0; i < pass.n; ++i) {
    // The bounds are compared with masked values: under mask 0x8000, sample 0xFFFF counts as
    // 32,767.
    const int value = pass.src[i] ^ pass.mask;
    if (value < pass.lowest) {
      ++counts.below;
    } else if (value > pass.highest) {
      ++counts.above;
    } else {
      // With lowest 100 and highest 103, value 102 goes to bin 2.
      ++pass.bins[value - pass.lowest];
    }
  }
  return counts;
}

// Adds to `above` without clearing it, so the caller zeroes it first.
void CountAboveLimitsScalar(const LadderPass& pass) {
  for (int r = 0; r < pass.rows; ++r) {
    const uint16_t* row = pass.src + r * pass.step;
    for (int i = 0; i < pass.cols; ++i) {
      // The copy keeps the unmasked sample, so a later pass over it applies the mask again; its
      // rows lie cols apart, not step.
      if (pass.copy != nullptr) pass.copy[static_cast<size_t>(r) * pass.cols + i] = row[i];
      const int value = row[i] ^ pass.mask;
      // A value equal to the limit is not counted: with limit 10, value 10 adds 0 and 11 adds 1.
      for (int j = 0; j < kLadderBounds; ++j) pass.above[j] += value > pass.limits[j];
    }
  }
}

// Matches MapExactScalar only for a gain and offset at which UnfusedLevel and LinearLevel agree on
// the samples.
void MapUnfusedScalar(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  for (int i = 0; i < n; ++i) dst[i] = UnfusedLevel(src[i] ^ mask, gain, offset);
}

void MapExactScalar(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  for (int i = 0; i < n; ++i) dst[i] = LinearLevel(src[i] ^ mask, gain, offset);
}

namespace {

// The table of `set`: a set with no passes of its own here takes the
// baseline's.
ContrastKernels TableOf(InstructionSet set) {
#ifdef CORVINA_HAVE_AVX2_KERNELS
  if (set == InstructionSet::kAvx2) return avx2::Kernels();
#endif
  (void)set;
  // Also reached for kAvx2 when CORVINA_HAVE_AVX2_KERNELS is not defined.
  return baseline::Kernels();
}

}  // namespace

std::vector<ContrastKernels> AvailableContrastKernels() { return TablesOfAvailableSets(TableOf); }

const ContrastKernels& ActiveContrastKernels() { return ActiveTable<ContrastKernels, TableOf>(); }

}  // namespace corvina_internal
