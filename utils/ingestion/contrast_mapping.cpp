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

// The matcher maps every search window of a 16-bit frame, so clearing and
// walking 65,536 bins per call would dominate small windows. Each thread keeps
// one histogram that is all zero between calls; a call counts into it, walks
// only its populated range [lowest, highest] and clears that range again.
// Heap storage keeps the 256 KiB out of every thread's static TLS block.
std::vector<int32_t>& ThreadHistogram() {
  thread_local std::vector<int32_t> histogram(kBins, 0);
  return histogram;
}

// Lowest and highest masked sample.
void SampleRange(const uint16_t* src, int n, uint16_t mask, int* lowest, int* highest) {
  int i = 0;
  int low = kBins - 1, high = 0;
#if CV_SIMD
  // Signed lanes (top bit flipped) have a minimum and maximum everywhere.
  constexpr int lanes = cv::v_uint16::nlanes;
  if (n >= lanes) {
    const cv::v_uint16 toSigned = cv::vx_setall_u16(static_cast<uint16_t>(mask ^ 0x8000));
    cv::v_int16 lows = cv::vx_setall_s16(INT16_MAX), highs = cv::vx_setall_s16(INT16_MIN);
    for (; i + lanes <= n; i += lanes) {
      const cv::v_int16 value = cv::v_reinterpret_as_s16(cv::vx_load(src + i) ^ toSigned);
      lows = cv::v_min(lows, value);
      highs = cv::v_max(highs, value);
    }
    low = cv::v_reduce_min(lows) + 0x8000;
    high = cv::v_reduce_max(highs) + 0x8000;
  }
#endif
  for (; i < n; ++i) {
    const int value = src[i] ^ mask;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  *lowest = low;
  *highest = high;
}

// First bin, walking upward, at which the running total reaches `target`.
// Bins below `lowest` are empty, so starting there gives the full walk's bin.
int WalkUp(const int32_t* histogram, int lowest, int highest, int target) {
  if (target <= 0) return 0;
  int64_t total = 0;
  for (int bin = lowest; bin < highest; ++bin) {
    total += histogram[bin];
    if (total >= target) return bin;
  }
  return highest;
}

// The same walking downward from the top bin.
int WalkDown(const int32_t* histogram, int lowest, int highest, int target) {
  if (target <= 0) return kBins - 1;
  int64_t total = 0;
  for (int bin = highest; bin > lowest; --bin) {
    total += histogram[bin];
    if (total >= target) return bin;
  }
  return lowest;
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

// dst[i] = UnfusedLevel(src[i] ^ mask), eight or more samples a step.
void MapUnfused(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  int i = 0;
#if CV_SIMD
  constexpr int lanes = cv::v_uint16::nlanes;
  const cv::v_uint16 unmask = cv::vx_setall_u16(mask);
  const cv::v_float32 g = cv::vx_setall_f32(gain), o = cv::vx_setall_f32(offset);
  for (; i + lanes <= n; i += lanes) {
    cv::v_uint32 low, high;
    cv::v_expand(cv::vx_load(src + i) ^ unmask, low, high);
    const cv::v_int32 a = cv::v_trunc(cv::v_cvt_f32(cv::v_reinterpret_as_s32(low)) * g + o);
    const cv::v_int32 b = cv::v_trunc(cv::v_cvt_f32(cv::v_reinterpret_as_s32(high)) * g + o);
    cv::v_pack_u_store(dst + i, cv::v_pack(a, b));
  }
#endif
  for (; i < n; ++i) dst[i] = UnfusedLevel(src[i] ^ mask, gain, offset);
}

// dst[i] = LinearLevel(src[i] ^ mask), four or more samples a step.
void MapExact(const uint16_t* src, uint8_t* dst, int n, uint16_t mask, float gain, float offset) {
  int i = 0;
#if CV_SIMD_64F
  constexpr int lanes = cv::v_uint16::nlanes;
  const cv::v_uint16 unmask = cv::vx_setall_u16(mask);
  const cv::v_float64 g = cv::vx_setall_f64(gain), o = cv::vx_setall_f64(offset);
  const auto levels = [&](const cv::v_uint32& values) {
    const cv::v_int32 v = cv::v_reinterpret_as_s32(values);
    return cv::v_trunc(cv::v_cvt_f32(cv::v_cvt_f64(v) * g + o, cv::v_cvt_f64_high(v) * g + o));
  };
  for (; i + lanes <= n; i += lanes) {
    cv::v_uint32 low, high;
    cv::v_expand(cv::vx_load(src + i) ^ unmask, low, high);
    cv::v_pack_u_store(dst + i, cv::v_pack(levels(low), levels(high)));
  }
#endif
  for (; i < n; ++i) dst[i] = LinearLevel(src[i] ^ mask, gain, offset);
}

void MapLinear(const uint16_t* src, uint8_t* dst, int n, const MappingRule& rule) {
  if (n <= 0) return;
  const uint16_t inputMask = rule.inputMask;
  int lowest, highest;
  SampleRange(src, n, inputMask, &lowest, &highest);
  int32_t* histogram = ThreadHistogram().data();
  for (int i = 0; i < n; ++i) ++histogram[src[i] ^ inputMask];
  const int lower = WalkUp(histogram, lowest, highest, static_cast<int>(n * rule.lowerFraction));
  const int upper = WalkDown(histogram, lowest, highest, static_cast<int>(n * rule.upperFraction));
  const float spanGain = rule.gain(lower, upper);
  float gain;
  float offset;
  if (static_cast<double>(spanGain) > kGainLimit) {
    const int median = WalkUp(histogram, lowest, highest, static_cast<int>(n * 0.5));
    gain = kLimitedGain;
    offset = rule.centre - kLimitedGain * static_cast<float>(median);
  } else {
    gain = spanGain;
    offset = rule.centre - static_cast<float>(lower + upper) * spanGain * 0.5f;
  }
  std::memset(histogram + lowest, 0, static_cast<size_t>(highest - lowest + 1) * sizeof(int32_t));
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
