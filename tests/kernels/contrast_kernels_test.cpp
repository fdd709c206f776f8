// Every contrast kernel set the processor runs gives the scalar references'
// counts, bins, copies and levels, for every vector tail and across the lane
// counters' flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "utils/ingestion/kernels/contrast_kernel_sets.h"

using namespace corvina_internal;

namespace {

// Both bounds are inclusive, so 0 and 65535 reach every uint16_t value. The generator is passed by
// reference and moves on with each call, so every kernel set meets fresh samples; a comparison
// therefore has to hand one and the same vector to both sides.
std::vector<uint16_t> RandomSamples(int n, int low, int high, std::mt19937& rng) {
  std::uniform_int_distribution<int> value(low, high);
  std::vector<uint16_t> samples(static_cast<size_t>(n));
  for (uint16_t& s : samples) s = static_cast<uint16_t>(value(rng));
  return samples;
}

// Lengths with every tail of 8- and 16-lane vectors, and lengths past the
// point where the baseline and the AVX2 lane counters flush.
std::vector<int> Lengths() {
  std::vector<int> lengths;
  for (int n = 0; n <= 70; ++n) lengths.push_back(n);
  // 262141 and 524293 samples: 32767 full vectors of 8 or 16 lanes, then a remainder. The 21 is
  // one more vector of 16 and a tail of 5.
  for (const int n : {32767 * 8 + 5, 32767 * 16 + 21}) lengths.push_back(n);
  return lengths;
}

struct CountResult {
  BracketCounts counts;
  std::vector<int32_t> bins;
};

// Runs one kernel on bins of its own that start at zero, one for each uint16_t value. Comparing
// two results thus also shows a sample put in a wrong bin, not just a wrong total.
CountResult CountWith(BracketCounts (*count)(const BracketPass&), const std::vector<uint16_t>& src, uint16_t mask,
                      int lowest, int highest) {
  CountResult result{{0, 0}, std::vector<int32_t>(65536, 0)};
  result.counts =
      count(BracketPass{src.data(), static_cast<int>(src.size()), mask, lowest, highest, result.bins.data()});
  return result;
}

}  // namespace

TEST(ContrastKernels, BracketCountsEqualTheScalarReference) {
  std::mt19937 rng(17);
  struct Range {
    int lowest, highest;
  };
  // Whole range, one value, both ends, and brackets across the signed order.
  const Range ranges[] = {{0, 65535}, {1000, 1000}, {0, 0}, {65535, 65535}, {30000, 36000}, {0x7FFF, 0x8000}};
  for (const ContrastKernels& set : AvailableContrastKernels()) {
    for (const int n : Lengths()) {
      // Every third length draws from the whole range. The others stay within 28000 to 38000,
      // close around 0x8000, so that the bracket 30000 to 36000 gets samples below, inside and
      // above it.
      const std::vector<uint16_t> src = RandomSamples(n, n % 3 == 0 ? 0 : 28000, n % 3 == 0 ? 65535 : 38000, rng);
      for (const uint16_t mask : {uint16_t{0}, uint16_t{0x8000}}) {
        // The two masks take neighbouring ranges: n = 4 gives {30000, 36000} with mask 0 and
        // {0x7FFF, 0x8000} with mask 0x8000. Both long lengths leave remainder 1, so with mask 0
        // they use {1000, 1000}, and all their samples, 28000 or more, count as above.
        const Range range = ranges[(n + mask / 0x8000) % 6];
        SCOPED_TRACE(std::string(set.name) + ", n " + std::to_string(n) + ", mask " + std::to_string(mask));
        const CountResult ours = CountWith(set.countAroundBracket, src, mask, range.lowest, range.highest);
        const CountResult scalar = CountWith(CountAroundBracketScalar, src, mask, range.lowest, range.highest);
        EXPECT_EQ(ours.counts.below, scalar.counts.below);
        EXPECT_EQ(ours.counts.above, scalar.counts.above);
        EXPECT_EQ(ours.bins, scalar.bins);
      }
    }
  }
}

TEST(ContrastKernels, LadderCountsEqualTheScalarReference) {
  struct Shape {
    // step is the distance between row starts in samples, not bytes, and must be at least cols.
    int cols, rows, step;
  };
  // Rows of every tail length, alone and several apart, and both a single
  // row and many rows past the lane counters' flush.
  std::vector<Shape> shapes;
  // 5 columns, for example, give 2 rows with a step of 7, so two padding samples follow each row.
  // 0 columns give an empty pass.
  for (int cols = 0; cols <= 70; ++cols) shapes.push_back({cols, 1 + cols % 4, cols + cols % 3});
  shapes.push_back({32767 * 16 + 21, 1, 32767 * 16 + 21});
  // Each row holds only 16 full vectors of 16 lanes, but 2100 rows make 33600 of them, past 32767.
  // The flush therefore has to work across rows as well as within one.
  shapes.push_back({263, 2100, 270});
  std::mt19937 rng(23);
  for (const ContrastKernels& set : AvailableContrastKernels()) {
    for (const Shape& shape : shapes) {
      // The padding between rows is random too, so a kernel that counted it would disagree with
      // the reference.
      const std::vector<uint16_t> src = RandomSamples(shape.step * shape.rows, 0, 65535, rng);
      uint16_t limits[kLadderBounds];
      // Limits at both ends of the range, repeated ones and random ones.
      for (int j = 0; j < kLadderBounds; ++j) limits[j] = static_cast<uint16_t>(rng());
      limits[0] = 0;
      limits[1] = limits[2];
      limits[kLadderBounds - 1] = 65535;
      // Sorting leaves 0 first and 65535 last, which the two checks on the scalar counts below
      // depend on.
      std::sort(limits, limits + kLadderBounds);
      const uint16_t mask = shape.cols % 2 == 0 ? 0 : 0x8000;
      const size_t n = static_cast<size_t>(shape.cols) * shape.rows;
      // Sized without the padding: the copy holds cols * rows samples, whatever the step.
      std::vector<uint16_t> copyOurs(n, 0xBEEF), copyScalar(n, 0xBEEF);
      int64_t ours[kLadderBounds] = {}, scalar[kLadderBounds] = {};
      const size_t step = static_cast<size_t>(shape.step);
      set.countAboveLimits(LadderPass{src.data(), step, shape.cols, shape.rows, mask, limits, ours, copyOurs.data()});
      CountAboveLimitsScalar(
          LadderPass{src.data(), step, shape.cols, shape.rows, mask, limits, scalar, copyScalar.data()});
      SCOPED_TRACE(std::string(set.name) + ", " + std::to_string(shape.cols) + " x " + std::to_string(shape.rows));
      EXPECT_EQ(std::vector<int64_t>(ours, ours + kLadderBounds), std::vector<int64_t>(scalar, scalar + kLadderBounds));
      EXPECT_EQ(copyOurs, copyScalar);
      // No 16-bit sample exceeds 65535, so the last count must be zero.
      EXPECT_EQ(scalar[kLadderBounds - 1], 0);
      // Checks the reference itself: every sample is above limit 0 except those whose copy equals
      // the mask.
      EXPECT_EQ(scalar[0], static_cast<int64_t>(n) -
                               std::count(copyScalar.begin(), copyScalar.end(), static_cast<uint16_t>(0 ^ mask)));
    }
  }
}

TEST(ContrastKernels, LevelsEqualTheScalarReference) {
  std::mt19937 rng(29);
  struct Terms {
    float gain, offset;
  };
  // Gains and offsets from the ends of the rules, and ones that clamp.
  const Terms terms[] = {{196.0f / 65536, 30.0f}, {1.8f, -200.5f}, {0.0123f, 127.9f}, {0.05f, -3000.25f}};
  for (const ContrastKernels& set : AvailableContrastKernels()) {
    for (const int n : Lengths()) {
      // The long lengths are there for the lane counters; 0 to 70 already cover the tails.
      if (n > 1000) continue;
      const std::vector<uint16_t> src = RandomSamples(n, 0, 65535, rng);
      for (const Terms& t : terms) {
        for (const uint16_t mask : {uint16_t{0}, uint16_t{0x8000}}) {
          SCOPED_TRACE(std::string(set.name) + ", n " + std::to_string(n) + ", gain " + std::to_string(t.gain));
          // The fills differ, so a byte that neither mapping writes fails the comparison instead
          // of matching by chance.
          std::vector<uint8_t> ours(src.size(), 0xA5), scalar(src.size(), 0x5A);
          set.mapUnfused(src.data(), ours.data(), n, mask, t.gain, t.offset);
          MapUnfusedScalar(src.data(), scalar.data(), n, mask, t.gain, t.offset);
          EXPECT_EQ(ours, scalar);
          // Each form is held to its own scalar reference; the two forms are never compared with
          // each other.
          set.mapExact(src.data(), ours.data(), n, mask, t.gain, t.offset);
          MapExactScalar(src.data(), scalar.data(), n, mask, t.gain, t.offset);
          EXPECT_EQ(ours, scalar);
        }
      }
    }
  }
}
