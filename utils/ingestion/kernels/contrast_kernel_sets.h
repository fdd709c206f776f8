// The contrast mapping's passes over the samples: a table per instruction set
// (utils/instruction_sets/instruction_sets.h), every slot the scalar
// reference unless the set has a vector form of it. Every set gives the same
// counts, bins, copies and bytes as the scalar references.
#ifndef CORVINA_UTILS_INGESTION_KERNELS_CONTRAST_KERNEL_SETS_H
#define CORVINA_UTILS_INGESTION_KERNELS_CONTRAST_KERNEL_SETS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/instruction_sets/instruction_sets.h"

namespace corvina_internal {

// One counting pass of the selection over samples src[0..n), each read as
// src[i] ^ mask: how many lie below `lowest` and above `highest`; every
// value v in between adds one to bins[v - lowest].
struct BracketPass {
  const uint16_t* src;
  int n;
  uint16_t mask;
  int lowest, highest;  // 0 <= lowest <= highest <= 65535
  int32_t* bins;
};

struct BracketCounts {
  int64_t below, above;
};

BracketCounts CountAroundBracketScalar(const BracketPass& pass);

// One counting pass with no bins over `rows` rows of `cols` samples, `step`
// samples apart from `src`, each read as sample ^ mask: above[j] (added to)
// = how many lie above limits[j], for kLadderBounds limits at once; when
// `copy` is given, the rows are copied there packed.
constexpr int kLadderBounds = 8;
struct LadderPass {
  const uint16_t* src;
  size_t step;
  int cols, rows;
  uint16_t mask;
  const uint16_t* limits;
  int64_t* above;
  uint16_t* copy;
};

void CountAboveLimitsScalar(const LadderPass& pass);

// dst[i] = level of src[i] ^ mask: value * gain + offset in single precision,
// truncated and clamped to 0..255; `Unfused` rounds the product and the sum
// separately, `Exact` rounds once (LinearLevel).
void MapUnfusedScalar(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset);
void MapExactScalar(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset);

struct ContrastKernels {
  const char* name = "scalar";
  // mapExact evaluates each level as one fused single-precision multiply-add,
  // which is the exact level itself, at the unfused form's speed.
  bool fusedLevels = false;
  BracketCounts (*countAroundBracket)(const BracketPass&) = CountAroundBracketScalar;
  void (*countAboveLimits)(const LadderPass&) = CountAboveLimitsScalar;
  void (*mapUnfused)(const uint16_t*, uint8_t*, int, uint16_t, float, float) = MapUnfusedScalar;
  void (*mapExact)(const uint16_t*, uint8_t*, int, uint16_t, float, float) = MapExactScalar;
};

// The table the mapping uses: the active set's.
const ContrastKernels& ActiveContrastKernels();

// The table of every set this processor runs, the baseline first, for the
// tests.
std::vector<ContrastKernels> AvailableContrastKernels();

}  // namespace corvina_internal

#endif  // CORVINA_UTILS_INGESTION_KERNELS_CONTRAST_KERNEL_SETS_H
