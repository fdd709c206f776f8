#include <corvina/ingestion/contrast_mapping.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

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

// value * gain + offset in single precision as one fused multiply-add,
// truncated toward zero and clamped to 0..255.
uint8_t MapValue(int value, float gain, float offset) {
  const int level = static_cast<int>(std::fma(static_cast<float>(value), gain, offset));
  return static_cast<uint8_t>(std::clamp(level, 0, 255));
}

void MapLinear(const uint16_t* src, uint8_t* dst, int n, const MappingRule& rule) {
  if (n <= 0) return;
  int32_t* histogram = ThreadHistogram().data();
  // The range first, in a pass the compiler vectorises, then the counts.
  const uint16_t inputMask = rule.inputMask;
  uint16_t lowestValue = 0xFFFF;
  uint16_t highestValue = 0;
  for (int i = 0; i < n; ++i) {
    const uint16_t value = src[i] ^ inputMask;
    lowestValue = std::min(lowestValue, value);
    highestValue = std::max(highestValue, value);
  }
  for (int i = 0; i < n; ++i) ++histogram[src[i] ^ inputMask];
  const int lowest = lowestValue;
  const int highest = highestValue;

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
  // The output depends on the sample value alone: map each value that occurs
  // once, clearing its bin on the way, then look the samples up.
  thread_local std::vector<uint8_t> table;
  table.resize(static_cast<size_t>(highest - lowest + 1));
  for (int v = lowest; v <= highest; ++v) {
    if (histogram[v] == 0) continue;
    table[v - lowest] = MapValue(v, gain, offset);
    histogram[v] = 0;
  }
  // Locals, and four lookups a step: stores through dst may alias anything.
  const uint8_t* lookup = table.data() - lowest;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint8_t a = lookup[static_cast<uint16_t>(src[i] ^ inputMask)];
    const uint8_t b = lookup[static_cast<uint16_t>(src[i + 1] ^ inputMask)];
    const uint8_t c = lookup[static_cast<uint16_t>(src[i + 2] ^ inputMask)];
    const uint8_t d = lookup[static_cast<uint16_t>(src[i + 3] ^ inputMask)];
    dst[i] = a;
    dst[i + 1] = b;
    dst[i + 2] = c;
    dst[i + 3] = d;
  }
  for (; i < n; ++i) dst[i] = lookup[static_cast<uint16_t>(src[i] ^ inputMask)];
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
