#include <corvina/ingestion/contrast_mapping.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "utils/ingestion/contrast_rows.h"
#include "utils/ingestion/kernels/contrast_kernel_sets.h"
#include "utils/ingestion/linear_level.h"

namespace {

using corvina_internal::BracketCounts;
using corvina_internal::BracketPass;
using corvina_internal::LinearLevel;
using corvina_internal::UnfusedLevel;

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

// The samples a mapping reads: rows of `cols` samples, `step` apart, and on
// the next pass a packed copy of them to make, if `copy` is given; and the
// kernel set that reads them.
struct SampleRows {
  const uint16_t* first;
  size_t step;
  int cols, rows;
  uint16_t* copy;
  const corvina_internal::ContrastKernels* kernels;

  int count() const { return cols * rows; }
};

// Samples already packed: one row.
SampleRows Packed(const uint16_t* src, int n, const corvina_internal::ContrastKernels& kernels) {
  return SampleRows{src, static_cast<size_t>(n), n, 1, nullptr, &kernels};
}

// After the pass that made the copy, every pass reads the copy.
void AfterPass(SampleRows& samples) {
  if (samples.copy != nullptr) samples = Packed(samples.copy, samples.count(), *samples.kernels);
}

// Per-thread bins, kept between calls so that steady calls allocate
// nothing; they are all zero between passes.
int32_t* ThreadBins() {
  thread_local std::vector<int32_t> bins(kBins, 0);
  return bins.data();
}

// Evenly spaced samples from which the selection guesses its brackets, and
// their distribution in at most 1024 bins of 2^shift values from their
// smallest: more samples narrow the bracket, at a cost that grows with
// their number.
class GuessSamples {
 public:
  GuessSamples(const SampleRows& samples, uint16_t mask) {
    const int n = samples.count();
    count_ = std::clamp(n / 64, std::min(n, 512), kMaxGuesses);
    // Guess k is sample (2k + 1) n / (2 count), stepped to without divisions.
    const int64_t twice = 2 * static_cast<int64_t>(count_);
    const int step = static_cast<int>(2 * static_cast<int64_t>(n) / twice);
    const int64_t stepRest = 2 * static_cast<int64_t>(n) % twice;
    int index = static_cast<int>(n / twice);
    int64_t rest = n % twice;
    int row = index / samples.cols, col = index % samples.cols;
    int smallest = kBins, largest = -1;
    for (int k = 0; k < count_; ++k) {
      values_[k] = samples.first[static_cast<size_t>(row) * samples.step + col] ^ mask;
      smallest = std::min<int>(smallest, values_[k]);
      largest = std::max<int>(largest, values_[k]);
      int advance = step;
      rest += stepRest;
      if (rest >= twice) {
        rest -= twice;
        ++advance;
      }
      col += advance;
      while (col >= samples.cols) {
        col -= samples.cols;
        ++row;
      }
    }
    smallest_ = smallest;
    while (((largest - smallest) >> shift_) >= kGuessBins) ++shift_;
    for (int k = 0; k < count_; ++k) ++cumulative_[(values_[k] - smallest) >> shift_];
    for (int b = 1; b < kGuessBins; ++b) cumulative_[b] += cumulative_[b - 1];
  }

  int count() const { return count_; }

  // The value range of the bin holding the index-th smallest guess.
  int BinStart(int index) const { return smallest_ + (BinOf(index) << shift_); }
  int BinEnd(int index) const { return std::min(kBins - 1, smallest_ + ((BinOf(index) + 1) << shift_) - 1); }

  // The guesses in [lowest, highest], sorted, into `out` (room for count());
  // returns how many, and how many lie below lowest in *below.
  int Between(int lowest, int highest, uint16_t* out, int* below) const {
    int found = 0;
    *below = 0;
    for (int k = 0; k < count_; ++k) {
      if (values_[k] >= lowest && values_[k] <= highest) out[found++] = values_[k];
      *below += values_[k] < lowest;
    }
    std::sort(out, out + found);
    return found;
  }

  static constexpr int kMaxGuesses = 2048;

 private:
  static constexpr int kGuessBins = 1024;
  int BinOf(int index) const {
    return static_cast<int>(std::upper_bound(cumulative_, cumulative_ + kGuessBins, index) - cumulative_);
  }
  int count_ = 0, smallest_ = 0, shift_ = 0;
  uint16_t values_[kMaxGuesses];
  int cumulative_[kGuessBins] = {};
};

struct Bracket {
  int lowest, highest;
};

// The bracket of values that holds the rank-th smallest sample with near
// certainty: the guesses' order statistics some three standard deviations of
// the rank estimate either side of the rank, times 4^widen, and no wider
// than `known`, where the value is known to lie.
Bracket GuessBracket(const GuessSamples& guess, int64_t n, int64_t rank, int widen, Bracket known) {
  const int m = guess.count();
  const double share = static_cast<double>(rank) / static_cast<double>(n);
  const double spread = (3.0 * std::sqrt(m * share * (1.0 - share)) + 2.0) * std::pow(4.0, widen);
  const double lowIndex = std::floor(share * m - spread);
  const double highIndex = std::ceil(share * m + spread);
  Bracket bracket{lowIndex < 0 ? 0 : guess.BinStart(static_cast<int>(lowIndex)),
                  highIndex >= m ? kBins - 1 : guess.BinEnd(static_cast<int>(highIndex))};
  bracket.lowest = std::max(bracket.lowest, known.lowest);
  bracket.highest = std::min(bracket.highest, known.highest);
  return bracket;
}

using corvina_internal::kLadderBounds;

// Bounds that cut values into the ranges [bounds[j], bounds[j + 1]), sorted,
// within [lowest, highest + 1] (65536 included). With `pin`, and where the
// guesses inside the bracket repeat values, the sought value is likely one
// of those seen near its estimated place: those values get a bound on
// either side, so that the count alone pins the value. Else the bounds are
// the bracket's ends and evenly spaced guesses between them.
void LadderBounds(const GuessSamples& guess, Bracket bracket, double share, bool pin, int (&bounds)[kLadderBounds]) {
  uint16_t between[GuessSamples::kMaxGuesses];
  int guessesBelow;
  const int found = guess.Between(bracket.lowest, bracket.highest, between, &guessesBelow);
  const double estimate = share * guess.count() - guessesBelow;
  // Distinct values among them, and the one at the estimated place.
  uint16_t distinct[GuessSamples::kMaxGuesses];
  int distinctCount = 0, estimated = 0;
  for (int i = 0; i < found; ++i) {
    if (i > 0 && between[i] == between[i - 1]) continue;
    if (i <= estimate) estimated = distinctCount;
    distinct[distinctCount++] = between[i];
  }
  int k = 0;
  if (pin && found > 0 && (2 * distinctCount <= kLadderBounds || found >= 2 * distinctCount)) {
    const int pinned = std::min(distinctCount, kLadderBounds / 2);
    const int first = std::clamp(estimated - (pinned - 1) / 2, 0, distinctCount - pinned);
    for (int d = first; d < first + pinned; ++d) {
      bounds[k++] = distinct[d];
      bounds[k++] = distinct[d] + 1;
    }
  } else {
    constexpr int interior = kLadderBounds - 2;
    bounds[k++] = bracket.lowest;
    for (int j = 1; j <= interior && found > 0; ++j) bounds[k++] = between[j * found / (interior + 1)];
  }
  while (k < kLadderBounds) bounds[k++] = bracket.highest + 1;
  for (int& bound : bounds) bound = std::clamp(bound, bracket.lowest, bracket.highest + 1);
  std::sort(bounds, bounds + kLadderBounds);
}

// How many samples lie below each bound: all but those above bound - 1.
void CountBelowBounds(SampleRows& samples, uint16_t mask, const int (&bounds)[kLadderBounds],
                      int64_t (&below)[kLadderBounds]) {
  uint16_t limits[kLadderBounds];
  int64_t above[kLadderBounds];
  for (int j = 0; j < kLadderBounds; ++j) {
    limits[j] = static_cast<uint16_t>(std::max(bounds[j], 1) - 1);
    above[j] = 0;
  }
  const int64_t n = samples.count();
  samples.kernels->countAboveLimits(corvina_internal::LadderPass{samples.first, samples.step, samples.cols,
                                                                 samples.rows, mask, limits, above, samples.copy});
  AfterPass(samples);
  for (int j = 0; j < kLadderBounds; ++j) below[j] = bounds[j] == 0 ? 0 : n - above[j];
}

// The target-th smallest value in [lowest, highest] of packed samples, as
// every pass after the first reads them: the samples inside are counted
// into bins and walked.
int SelectInside(const SampleRows& samples, uint16_t mask, Bracket bracket, int64_t target) {
  int32_t* bins = ThreadBins();
  samples.kernels->countAroundBracket(
      BracketPass{samples.first, samples.count(), mask, bracket.lowest, bracket.highest, bins});
  const size_t width = static_cast<size_t>(bracket.highest - bracket.lowest + 1);
  int64_t total = 0;
  size_t bin = 0;
  for (; bin < width; ++bin) {
    total += bins[bin];
    if (total >= target) break;
  }
  std::memset(bins, 0, width * sizeof(int32_t));
  return bracket.lowest + static_cast<int>(bin);
}

// The rank-th smallest of the masked samples (1 <= rank <= n), exactly,
// with brackets guessed from `guess`, evenly spaced samples of them. One
// pass counts the samples below each bound of a ladder in a guessed
// bracket, which leaves the value a narrow range, often a single value; a
// second pass bins that range's samples. A ladder that misses is replaced
// by one over a wider bracket on the side of the sought value, the last of
// them reaching the end of the range, so the passes are few and bounded.
int SelectRank(SampleRows& samples, const GuessSamples& guess, uint16_t mask, int64_t rank) {
  const int64_t n = samples.count();
  Bracket known{0, kBins - 1};
  for (int widen = 0;; ++widen) {
    const Bracket bracket = GuessBracket(guess, n, rank, widen, known);
    if (bracket.lowest > bracket.highest) continue;
    int bounds[kLadderBounds];
    // Values are pinned on the first two passes only, the second pinning
    // those nearest the side the first found; every later pass spans its
    // whole bracket, so the brackets widen to the known range in a few.
    LadderBounds(guess, bracket, static_cast<double>(rank) / static_cast<double>(n), widen <= 1, bounds);
    int64_t below[kLadderBounds];
    CountBelowBounds(samples, mask, bounds, below);
    if (rank <= below[0]) {
      known.highest = bounds[0] - 1;
      continue;
    }
    if (rank > below[kLadderBounds - 1]) {
      known.lowest = bounds[kLadderBounds - 1];
      continue;
    }
    int j = kLadderBounds - 2;
    while (below[j] >= rank) --j;
    // The value lies in [bounds[j], bounds[j + 1]), which is not empty.
    if (bounds[j + 1] - bounds[j] == 1) return bounds[j];
    return SelectInside(samples, mask, Bracket{bounds[j], bounds[j + 1] - 1}, rank - below[j]);
  }
}

// First value, upward, at which `target` samples lie at or below it (0 when
// no sample is asked for), as a walk over a full histogram finds it.
int LowAnchor(SampleRows& samples, const GuessSamples& guess, uint16_t mask, int target) {
  return target <= 0 ? 0 : SelectRank(samples, guess, mask, target);
}

// First value, downward, at which `target` samples lie at or above it.
int HighAnchor(SampleRows& samples, const GuessSamples& guess, uint16_t mask, int target) {
  return target <= 0 ? kBins - 1 : SelectRank(samples, guess, mask, static_cast<int64_t>(samples.count()) - target + 1);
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

// Maps `samples` into dst, packed, making the packed copy when asked for.
void MapLinear(SampleRows samples, uint8_t* dst, const MappingRule& rule) {
  const int n = samples.count();
  if (n <= 0) return;
  const uint16_t inputMask = rule.inputMask;
  // One set of guesses serves every anchor: the passes change where the
  // samples are read, not their values.
  const GuessSamples guess(samples, inputMask);
  const int lower = LowAnchor(samples, guess, inputMask, static_cast<int>(n * rule.lowerFraction));
  const int upper = HighAnchor(samples, guess, inputMask, static_cast<int>(n * rule.upperFraction));
  const float spanGain = rule.gain(lower, upper);
  float gain;
  float offset;
  if (static_cast<double>(spanGain) > kGainLimit) {
    const int median = LowAnchor(samples, guess, inputMask, static_cast<int>(n * 0.5));
    gain = kLimitedGain;
    offset = rule.centre - kLimitedGain * static_cast<float>(median);
  } else {
    gain = spanGain;
    offset = rule.centre - static_cast<float>(lower + upper) * spanGain * 0.5f;
  }
  // The copy is made by the first counting pass; with too few samples for
  // any, here.
  if (samples.copy != nullptr) {
    for (int r = 0; r < samples.rows; ++r) {
      std::memcpy(samples.copy + static_cast<size_t>(r) * samples.cols, samples.first + r * samples.step,
                  static_cast<size_t>(samples.cols) * sizeof(uint16_t));
    }
    AfterPass(samples);
  }
  // The samples are packed from here on.
  // Where the kernels' levels are one fused multiply-add, they are the exact
  // level; else the unfused form serves where it gives every value the
  // exact level, and the exact form in double precision where it does not.
  const corvina_internal::ContrastKernels& kernels = *samples.kernels;
  float unfusedOffset = offset;
  const bool unfused = !kernels.fusedLevels && UnfusedOffset(gain, offset, &unfusedOffset);
  // In blocks from the end back, which the last pass read most recently
  // and which are still in cache.
  constexpr int kBlock = 8192;
  for (int end = n; end > 0; end -= kBlock) {
    const int start = std::max(0, end - kBlock);
    if (unfused) {
      kernels.mapUnfused(samples.first + start, dst + start, end - start, inputMask, gain, unfusedOffset);
    } else {
      kernels.mapExact(samples.first + start, dst + start, end - start, inputMask, gain, offset);
    }
  }
}

constexpr MappingRule kRoiRule = {0, 0.0, 0.2, SpanGain196, 128.0f};

}  // namespace

void IMGO_gcABCLinRoi(const uint16_t* src, uint8_t* dst, int n) {
  MapLinear(Packed(src, n, corvina_internal::ActiveContrastKernels()), dst, kRoiRule);
}

void IMGO_gcABCLin(const uint16_t* src, uint8_t* dst, int n) {
  static constexpr MappingRule kRule = {0, 0.03, 0.03, SpanGain196, 128.0f};
  MapLinear(Packed(src, n, corvina_internal::ActiveContrastKernels()), dst, kRule);
}

void IMGO_GcABCLin(const uint16_t* src, uint8_t* dst, int n) {
  // Inverting the top bit orders signed samples from -32,768 upward.
  static constexpr MappingRule kRule = {0x8000, 0.05, 0.05, SpanGain200, 118.0f};
  MapLinear(Packed(src, n, corvina_internal::ActiveContrastKernels()), dst, kRule);
}

void corvina_internal::CopyAndMapRoiRows(const uint16_t* first, size_t rowStep, int cols, int rows, uint16_t* samples,
                                         uint8_t* dst, const ContrastKernels& kernels) {
  if (cols <= 0 || rows <= 0) return;
  MapLinear(SampleRows{first, rowStep, cols, rows, samples, &kernels}, dst, kRoiRule);
}

void corvina_internal::CopyAndMapRoiRows(const uint16_t* first, size_t rowStep, int cols, int rows, uint16_t* samples,
                                         uint8_t* dst) {
  CopyAndMapRoiRows(first, rowStep, cols, rows, samples, dst, ActiveContrastKernels());
}
