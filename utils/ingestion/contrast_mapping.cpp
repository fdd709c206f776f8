#include <corvina/ingestion/contrast_mapping.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#include "utils/ingestion/linear_level.h"

namespace {

using corvina_internal::LinearLevel;

constexpr int kBins = 65536;

// Above this gain the band is too narrow to stretch; its median is mapped to
// the centre with this gain instead.
constexpr double kGainLimit = 1.8;
constexpr float kLimitedGain = 1.8f;

// What distinguishes the three mappings.
struct MappingRule {
  uint16_t inputMask;    // XORed into every sample before counting and mapping
  double lowerFraction;  // share of samples below the lower anchor; 0 pins it at 0
  double upperFraction;  // share of samples at or above the upper anchor
  float (*gain)(int lower, int upper);
  float centre;  // grey level of the anchors' middle (or of the median)
};

// The anchor span maps to 196 grey levels; divided in double precision.
float SpanGain196(int lower, int upper) { return static_cast<float>(196.0 / (upper - lower + 1)); }

// 200 grey levels over the span widened by 50, in single precision.
float SpanGain200(int lower, int upper) { return 200.0f / static_cast<float>(upper - lower + 50); }

// Per-thread work storage, kept between calls so that steady calls allocate
// nothing: bins that are all zero between calls, and the samples a bracket
// keeps.
struct SelectionBuffers {
  std::vector<int32_t> bins = std::vector<int32_t>(kBins, 0);
  std::vector<uint16_t> kept;
};

SelectionBuffers& ThreadBuffers() {
  thread_local SelectionBuffers buffers;
  return buffers;
}

// Evenly spaced samples, from which the selection guesses a bracket.
constexpr int kGuessSamples = 512;

// The bracket [lowest, highest] of values that holds the sought one with
// near certainty: the guess samples' order statistics some three standard
// deviations of the rank estimate either side of the rank.
struct Bracket {
  int lowest, highest;
};

Bracket GuessBracket(const uint16_t* src, int n, uint16_t mask, int rank) {
  const int m = std::min(n, kGuessSamples);
  uint16_t samples[kGuessSamples];
  for (int j = 0; j < m; ++j) samples[j] = src[(2 * static_cast<int64_t>(j) + 1) * n / (2 * m)] ^ mask;
  const double share = static_cast<double>(rank) / n;
  const double spread = 3.0 * std::sqrt(m * share * (1.0 - share)) + 2.0;
  const int lowIndex = static_cast<int>(std::floor(share * m - spread));
  const int highIndex = static_cast<int>(std::ceil(share * m + spread));
  Bracket bracket{0, kBins - 1};
  int sortedFrom = 0;
  if (lowIndex >= 0) {
    std::nth_element(samples, samples + lowIndex, samples + m);
    bracket.lowest = samples[lowIndex];
    sortedFrom = lowIndex + 1;
  }
  if (highIndex < m) {
    std::nth_element(samples + sortedFrom, samples + highIndex, samples + m);
    bracket.highest = samples[highIndex];
  }
  return bracket;
}

// Samples below and above a bracket; `kept` receives (masked) every vector of
// samples with at least one inside it, and every such sample of the tail.
struct BracketCounts {
  int64_t below, above;
  int kept;  // samples in `kept`
};

BracketCounts CountAroundBracket(const uint16_t* src, int n, uint16_t mask, Bracket bracket, uint16_t* kept) {
  BracketCounts counts{0, 0, 0};
  int i = 0;
#if CV_SIMD
  // Flipping the top bit orders the samples as signed lanes, which compare in
  // one instruction everywhere; lane counts stay below 2^15 between flushes.
  constexpr int lanes = cv::v_uint16::nlanes;
  constexpr int flushEvery = 32767;
  const cv::v_uint16 unmask = cv::vx_setall_u16(mask);
  const cv::v_uint16 toSigned = cv::vx_setall_u16(0x8000);
  const cv::v_int16 lowest = cv::vx_setall_s16(static_cast<int16_t>(bracket.lowest ^ 0x8000));
  const cv::v_int16 highest = cv::vx_setall_s16(static_cast<int16_t>(bracket.highest ^ 0x8000));
  while (i + lanes <= n) {
    cv::v_int16 belowLanes = cv::vx_setzero_s16(), aboveLanes = belowLanes;
    const int end = std::min(n - lanes, i + (flushEvery - 1) * lanes);
    for (; i <= end; i += lanes) {
      const cv::v_uint16 value = cv::vx_load(src + i) ^ unmask;
      const cv::v_int16 ordered = cv::v_reinterpret_as_s16(value ^ toSigned);
      const cv::v_int16 isBelow = lowest > ordered;
      const cv::v_int16 isAbove = ordered > highest;
      belowLanes -= isBelow;
      aboveLanes -= isAbove;
      // Stored always, kept only when a lane lies inside: no branch to miss.
      cv::v_store(kept + counts.kept, value);
      counts.kept += cv::v_check_any(~(isBelow | isAbove)) ? lanes : 0;
    }
    counts.below += cv::v_reduce_sum(belowLanes);
    counts.above += cv::v_reduce_sum(aboveLanes);
  }
#endif
  for (; i < n; ++i) {
    const int value = src[i] ^ mask;
    if (value < bracket.lowest) {
      ++counts.below;
    } else if (value > bracket.highest) {
      ++counts.above;
    } else {
      kept[counts.kept++] = static_cast<uint16_t>(value);
    }
  }
  return counts;
}

// The rank-th smallest of the masked samples (1 <= rank <= n), exactly. The
// samples are counted around a guessed bracket, keeping the vectors that hold
// values inside it; those values, a small share, are then gathered, counted
// into bins and walked. A bracket that misses is replaced by the range on the
// side of the sought value, which holds it.
int SelectRank(const uint16_t* src, int n, uint16_t mask, int rank) {
  SelectionBuffers& buffers = ThreadBuffers();
  if (buffers.kept.size() < static_cast<size_t>(n) + 64) buffers.kept.resize(static_cast<size_t>(n) + 64);
  uint16_t* kept = buffers.kept.data();
  Bracket bracket = GuessBracket(src, n, mask, rank);
  for (;;) {
    const BracketCounts counts = CountAroundBracket(src, n, mask, bracket, kept);
    if (rank <= counts.below) {
      bracket = Bracket{0, bracket.lowest - 1};
      continue;
    }
    if (rank > n - counts.above) {
      bracket = Bracket{bracket.highest + 1, kBins - 1};
      continue;
    }
    // Offsets into the bracket, gathered in place without a branch.
    const unsigned width = static_cast<unsigned>(bracket.highest - bracket.lowest + 1);
    int inside = 0;
    for (int k = 0; k < counts.kept; ++k) {
      const unsigned offset = static_cast<unsigned>(kept[k] - bracket.lowest);
      kept[inside] = static_cast<uint16_t>(offset);
      inside += offset < width;
    }
    int32_t* bins = buffers.bins.data();
    for (int k = 0; k < inside; ++k) ++bins[kept[k]];
    const int64_t target = rank - counts.below;
    int64_t total = 0;
    unsigned bin = 0;
    for (; bin < width; ++bin) {
      total += bins[bin];
      if (total >= target) break;
    }
    std::memset(bins, 0, width * sizeof(int32_t));
    return bracket.lowest + static_cast<int>(bin);
  }
}

// First value, upward, at which `target` samples lie at or below it (0 when
// no sample is asked for), as a walk over a full histogram finds it.
int LowAnchor(const uint16_t* src, int n, uint16_t mask, int target) {
  return target <= 0 ? 0 : SelectRank(src, n, mask, target);
}

// First value, downward, at which `target` samples lie at or above it.
int HighAnchor(const uint16_t* src, int n, uint16_t mask, int target) {
  return target <= 0 ? kBins - 1 : SelectRank(src, n, mask, n - target + 1);
}

// value * gain + offset in single precision with two roundings, truncated
// and clamped: the form the vector pass evaluates.
uint8_t UnfusedLevel(int value, float gain, float offset) {
  const float level = static_cast<float>(value) * gain + offset;
  return static_cast<uint8_t>(std::clamp(static_cast<int>(level), 0, 255));
}

// With a positive gain (every rule's is at least 196 / 65,536) both level
// functions are non-decreasing in the value, so they agree on every value
// when they agree on both sides of each step of the exact one: at the first
// value reaching each level 1..255 and at the value before it.
bool UnfusedMatchesExact(const int (&steps)[256], float gain, float offset) {
  for (int level = 1; level <= 255; ++level) {
    const int first = steps[level];
    if (first > 0 && UnfusedLevel(first - 1, gain, offset) >= level) return false;
    if (first < kBins && UnfusedLevel(first, gain, offset) < level) return false;
  }
  return true;
}

// The exact level's steps: steps[k] is the first value whose level is at
// least k (kBins when none is), found next to its real-valued estimate.
void ExactSteps(float gain, float offset, int (&steps)[256]) {
  for (int level = 1; level <= 255; ++level) {
    const double estimate = std::ceil((level - static_cast<double>(offset)) / gain);
    int first = static_cast<int>(std::clamp(estimate, 0.0, static_cast<double>(kBins)));
    while (first > 0 && LinearLevel(first - 1, gain, offset) >= level) --first;
    while (first < kBins && LinearLevel(first, gain, offset) < level) ++first;
    steps[level] = first;
  }
}

// An offset near `offset` with which the unfused form gives every value the
// exact level, or false; a few ulps either way usually repair the rare step
// where the product's rounding crosses a level.
bool UnfusedOffset(float gain, float offset, float* unfusedOffset) {
  int steps[256];
  ExactSteps(gain, offset, steps);
  if (UnfusedMatchesExact(steps, gain, offset)) {
    *unfusedOffset = offset;
    return true;
  }
  float up = offset, down = offset;
  for (int ulps = 1; ulps <= 4; ++ulps) {
    up = std::nextafter(up, 1e9f);
    down = std::nextafter(down, -1e9f);
    for (const float candidate : {up, down}) {
      if (UnfusedMatchesExact(steps, gain, candidate)) {
        *unfusedOffset = candidate;
        return true;
      }
    }
  }
  return false;
}

#if CV_SIMD
// dst[i] for the samples a whole vector at a time, from `levels`, which gives
// the 32-bit levels of a vector's expanded samples; returns how many it
// mapped.
template <typename Levels>
int MapVectors(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, const Levels& levels) {
  constexpr int lanes = cv::v_uint16::nlanes;
  const cv::v_uint16 unmask = cv::vx_setall_u16(mask);
  int i = 0;
  for (; i + lanes <= n; i += lanes) {
    cv::v_uint32 low, high;
    cv::v_expand(cv::vx_load(src + i) ^ unmask, low, high);
    cv::v_pack_u_store(dst + i, cv::v_pack(levels(low), levels(high)));
  }
  return i;
}
#endif

// dst[i] = UnfusedLevel(src[i] ^ mask).
void MapUnfused(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  int i = 0;
#if CV_SIMD
  const cv::v_float32 g = cv::vx_setall_f32(gain), o = cv::vx_setall_f32(offset);
  i = MapVectors(src, dst, n, mask, [&](const cv::v_uint32& values) {
    return cv::v_trunc(cv::v_cvt_f32(cv::v_reinterpret_as_s32(values)) * g + o);
  });
#endif
  for (; i < n; ++i) dst[i] = UnfusedLevel(src[i] ^ mask, gain, offset);
}

// dst[i] = LinearLevel(src[i] ^ mask).
void MapExact(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  int i = 0;
#if CV_SIMD_64F
  const cv::v_float64 g = cv::vx_setall_f64(gain), o = cv::vx_setall_f64(offset);
  i = MapVectors(src, dst, n, mask, [&](const cv::v_uint32& values) {
    const cv::v_int32 v = cv::v_reinterpret_as_s32(values);
    return cv::v_trunc(cv::v_cvt_f32(cv::v_cvt_f64(v) * g + o, cv::v_cvt_f64_high(v) * g + o));
  });
#endif
  for (; i < n; ++i) dst[i] = LinearLevel(src[i] ^ mask, gain, offset);
}

void MapLinear(const uint16_t* src, uint8_t* dst, int n, const MappingRule& rule) {
  if (n <= 0) return;
  const uint16_t inputMask = rule.inputMask;
  const int lower = LowAnchor(src, n, inputMask, static_cast<int>(n * rule.lowerFraction));
  const int upper = HighAnchor(src, n, inputMask, static_cast<int>(n * rule.upperFraction));
  const float spanGain = rule.gain(lower, upper);
  float gain;
  float offset;
  if (static_cast<double>(spanGain) > kGainLimit) {
    const int median = LowAnchor(src, n, inputMask, static_cast<int>(n * 0.5));
    gain = kLimitedGain;
    offset = rule.centre - kLimitedGain * static_cast<float>(median);
  } else {
    gain = spanGain;
    offset = rule.centre - static_cast<float>(lower + upper) * spanGain * 0.5f;
  }
  float unfusedOffset;
  if (UnfusedOffset(gain, offset, &unfusedOffset)) {
    MapUnfused(src, dst, n, inputMask, gain, unfusedOffset);
  } else {
    MapExact(src, dst, n, inputMask, gain, offset);
  }
}

}  // namespace

void IMGO_gcABCLinRoi(const uint16_t* src, uint8_t* dst, int n) {
  static constexpr MappingRule kRule = {0, 0.0, 0.2, SpanGain196, 128.0f};
  MapLinear(src, dst, n, kRule);
}

void IMGO_gcABCLin(const uint16_t* src, uint8_t* dst, int n) {
  static constexpr MappingRule kRule = {0, 0.03, 0.03, SpanGain196, 128.0f};
  MapLinear(src, dst, n, kRule);
}

void IMGO_GcABCLin(const uint16_t* src, uint8_t* dst, int n) {
  // Inverting the top bit orders signed samples from -32,768 upward.
  static constexpr MappingRule kRule = {0x8000, 0.05, 0.05, SpanGain200, 118.0f};
  MapLinear(src, dst, n, kRule);
}
