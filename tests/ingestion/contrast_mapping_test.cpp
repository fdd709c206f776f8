#include <corvina/ingestion/contrast_mapping.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "utils/ingestion/contrast_rows.h"
#include "utils/ingestion/kernels/contrast_kernel_sets.h"
#include "utils/ingestion/linear_level.h"

namespace {

using Mapping = void (*)(const uint16_t*, uint8_t*, int);

std::vector<uint8_t> mapped(Mapping mapping, const std::vector<uint16_t>& src) {
  std::vector<uint8_t> dst(src.size(), 0xA5);
  mapping(src.data(), dst.data(), static_cast<int>(src.size()));
  return dst;
}

std::vector<uint16_t> repeated(std::initializer_list<std::pair<int, uint16_t>> runs) {
  std::vector<uint16_t> samples;
  for (const auto& run : runs) samples.insert(samples.end(), run.first, run.second);
  return samples;
}

// Straightforward model of the three mappings: a fresh histogram per call,
// every walk over all 65,536 bins, the signed variant on an inverted copy.
enum class Variant { Roi, Lin, SignedLin };

std::vector<uint8_t> ReferenceMapping(Variant variant, const std::vector<uint16_t>& input) {
  const int n = static_cast<int>(input.size());
  std::vector<uint16_t> samples = input;
  if (variant == Variant::SignedLin) {
    for (auto& s : samples) s = static_cast<uint16_t>(s ^ 0x8000);
  }
  std::vector<int32_t> histogram(65536, 0);
  for (uint16_t s : samples) ++histogram[s];
  auto upward = [&](int target) {
    int total = 0;
    for (int bin = 0; bin < 65536; ++bin) {
      total += histogram[bin];
      if (total >= target) return bin;
    }
    return 65535;
  };
  auto downward = [&](int target) {
    int total = 0;
    for (int bin = 65535; bin >= 0; --bin) {
      total += histogram[bin];
      if (total >= target) return bin;
    }
    return 0;
  };
  int lower = 0;
  int upper = 0;
  float g = 0.0f;
  float centre = 128.0f;
  switch (variant) {
    case Variant::Roi:
      upper = downward(static_cast<int>(n * 0.2));
      g = static_cast<float>(196.0 / (upper - lower + 1));
      break;
    case Variant::Lin:
      lower = upward(static_cast<int>(n * 0.03));
      upper = downward(static_cast<int>(n * 0.03));
      g = static_cast<float>(196.0 / (upper - lower + 1));
      break;
    case Variant::SignedLin:
      lower = upward(static_cast<int>(n * 0.05));
      upper = downward(static_cast<int>(n * 0.05));
      g = 200.0f / static_cast<float>(upper - lower + 50);
      centre = 118.0f;
      break;
  }
  float gain = g;
  float offset = centre - static_cast<float>(lower + upper) * g * 0.5f;
  if (static_cast<double>(g) > 1.8) {
    gain = 1.8f;
    offset = centre - 1.8f * static_cast<float>(upward(static_cast<int>(n * 0.5)));
  }
  std::vector<uint8_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const int t = static_cast<int>(std::fma(static_cast<float>(samples[i]), gain, offset));
    out[i] = static_cast<uint8_t>(t < 0 ? 0 : t > 255 ? 255 : t);
  }
  return out;
}

struct Function {
  const char* name;
  Mapping mapping;
  Variant variant;
};
const Function kFunctions[] = {{"IMGO_gcABCLinRoi", IMGO_gcABCLinRoi, Variant::Roi},
                               {"IMGO_gcABCLin", IMGO_gcABCLin, Variant::Lin},
                               {"IMGO_GcABCLin", IMGO_GcABCLin, Variant::SignedLin}};

// Random sample sets of several shapes: full range, dark narrow bands that
// take the median path, bright bands, a few outliers, and tiny counts whose
// cut fractions truncate to 0.
std::vector<std::vector<uint16_t>> RandomSampleSets() {
  std::mt19937 rng(4242);
  std::vector<std::vector<uint16_t>> sets;
  const int counts[] = {1, 2, 3, 4, 5, 19, 20, 33, 100, 1000, 4096};
  for (const int n : counts) {
    struct Band {
      int low, high;
    };
    const Band bands[] = {{0, 65535}, {0, 120}, {90, 130}, {30000, 30500}, {65000, 65535}, {32700, 32840}};
    for (const Band& band : bands) {
      std::uniform_int_distribution<int> value(band.low, band.high);
      std::vector<uint16_t> samples(static_cast<size_t>(n));
      for (auto& s : samples) s = static_cast<uint16_t>(value(rng));
      if (n > 50) samples[rng() % samples.size()] = static_cast<uint16_t>(rng());
      sets.push_back(std::move(samples));
    }
  }
  return sets;
}

struct ExampleCase {
  const char* name;
  std::vector<uint16_t> samples;
  std::vector<std::pair<size_t, uint8_t>> expected;  // index, output
};

TEST(ContrastMappingRoi, Examples) {
  std::vector<uint16_t> steps(100);
  for (int i = 0; i < 100; ++i) steps[i] = static_cast<uint16_t>(10 * i);
  const ExampleCase cases[] = {
      // U = 50: gain limited to 1.8, the median 50 maps to 128.
      {"all 50", repeated({{100, 50}}), {{0, 128}, {99, 128}}},
      // U = 1000: gain 196 / 1001, offset 128 - 500 * gain, about 30.1.
      {"all 1000", repeated({{100, 1000}}), {{0, 225}, {99, 225}}},
      {"80 zeros and 20 thousands", repeated({{80, 0}, {20, 1000}}), {{0, 30}, {79, 30}, {80, 225}, {99, 225}}},
      // U = 800: 0 maps to 30, 990 to 128 + 590 * 196 / 801 = 272.4, clipped.
      {"0 to 990 step 10", steps, {{0, 30}, {99, 255}}},
      // U = 107: 196 / 108 > 1.8, so the median 0 maps to 128, 107 to 128 + 192.6.
      {"upper anchor 107", repeated({{80, 0}, {20, 107}}), {{0, 128}, {99, 255}}},
      // U = 108: gain 196 / 109 = 1.798, offset 128 - 54 * gain = 30.9.
      {"upper anchor 108", repeated({{80, 0}, {20, 108}}), {{0, 30}, {99, 225}}},
      {"all 107", repeated({{100, 107}}), {{0, 128}}},
      {"all 108", repeated({{100, 108}}), {{0, 225}}},
  };
  for (const ExampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> out = mapped(IMGO_gcABCLinRoi, c.samples);
    for (const auto& [index, value] : c.expected) EXPECT_EQ(out[index], value) << "sample " << index;
    // Equal samples map alike.
    for (size_t i = 0; i < out.size(); ++i) {
      const size_t first = std::find(c.samples.begin(), c.samples.end(), c.samples[i]) - c.samples.begin();
      EXPECT_EQ(out[i], out[first]) << "sample " << i;
    }
  }
}

// Read as signed, -1 and +1 become 32767 and 32769: both anchors lie inside
// that narrow band (gain 200 / 52 above the limit), so the median 32767 maps
// to 118 and 32769 to 118 + 3.6.
TEST(ContrastMappingSigned, MapsAroundSignedMedian) {
  const std::vector<uint8_t> out = mapped(IMGO_GcABCLin, repeated({{50, 0xFFFF}, {50, 0x0001}}));
  EXPECT_EQ(out.front(), 118);
  EXPECT_EQ(out.back(), 121);
}

TEST(ContrastMapping, OrderDoesNotMatter) {
  std::mt19937 rng(9);
  std::vector<uint16_t> samples(777);
  for (auto& s : samples) s = static_cast<uint16_t>(200 + rng() % 3000);
  std::vector<size_t> order(samples.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<uint16_t> shuffled(samples.size());
  for (size_t i = 0; i < order.size(); ++i) shuffled[i] = samples[order[i]];
  for (const Function& f : kFunctions) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> out = mapped(f.mapping, samples);
    const std::vector<uint8_t> outShuffled = mapped(f.mapping, shuffled);
    for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(outShuffled[i], out[order[i]]) << "position " << i;
  }
}

TEST(ContrastMapping, MatchesFullWalkReference) {
  const auto sets = RandomSampleSets();
  for (const Function& f : kFunctions) {
    for (size_t s = 0; s < sets.size(); ++s) {
      SCOPED_TRACE(std::string(f.name) + ", set " + std::to_string(s) + " of " + std::to_string(sets[s].size()));
      EXPECT_EQ(mapped(f.mapping, sets[s]), ReferenceMapping(f.variant, sets[s]));
    }
  }
}

// Consecutive calls on one thread must each see only their own counts: every
// set mapped after all the others equals the same set mapped on a thread
// that has never mapped anything.
TEST(ContrastMapping, ConsecutiveCallsMatchFreshCalls) {
  const auto sets = RandomSampleSets();
  for (const Function& f : kFunctions) {
    SCOPED_TRACE(f.name);
    std::vector<std::vector<uint8_t>> consecutive;
    for (const auto& set : sets) consecutive.push_back(mapped(f.mapping, set));
    for (size_t s = 0; s < sets.size(); ++s) {
      std::vector<uint8_t> fresh;
      std::thread([&] { fresh = mapped(f.mapping, sets[s]); }).join();
      EXPECT_EQ(consecutive[s], fresh) << "set " << s;
    }
  }
}

int FusedLevel(int value, float gain, float offset) {
  const int level = static_cast<int>(std::fma(static_cast<float>(value), gain, offset));
  return level < 0 ? 0 : level > 255 ? 255 : level;
}

// The double-precision level equals the fused single-precision one for every
// sample value, at gains and offsets from the ends of what each rule yields.
TEST(LinearLevel, EqualsFusedMultiplyAddForEveryValue) {
  struct Linear {
    float gain, offset;
  };
  std::vector<Linear> cases;
  const std::pair<int, int> spans196[] = {{0, 108},   {0, 109},       {0, 1000},      {0, 65535},
                                          {1, 65535}, {32768, 65535}, {65427, 65535}, {30000, 30108}};
  for (const auto& [lower, upper] : spans196) {
    const float g = static_cast<float>(196.0 / (upper - lower + 1));
    cases.push_back({g, 128.0f - static_cast<float>(lower + upper) * g * 0.5f});
  }
  const std::pair<int, int> spans200[] = {{0, 62}, {0, 65535}, {65473, 65535}, {100, 200}};
  for (const auto& [lower, upper] : spans200) {
    const float g = 200.0f / static_cast<float>(upper - lower + 50);
    cases.push_back({g, 118.0f - static_cast<float>(lower + upper) * g * 0.5f});
  }
  for (const float centre : {128.0f, 118.0f}) {
    for (const int median : {0, 1, 107, 1000, 32767, 65535}) {
      cases.push_back({1.8f, centre - 1.8f * static_cast<float>(median)});
    }
  }
  for (const Linear& c : cases) {
    SCOPED_TRACE("gain " + std::to_string(c.gain) + ", offset " + std::to_string(c.offset));
    int mismatches = 0;
    for (int v = 0; v < 65536; ++v) {
      mismatches += corvina_internal::LinearLevel(v, c.gain, c.offset) != FusedLevel(v, c.gain, c.offset);
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// Every sample value once plus zeros: the upper anchor of the region rule is
// 65536 - floor(n / 5), so the padding chooses the gain while every value is
// mapped. Anchors 118 and 146 give gains whose unfused rounding crosses a
// level that no nearby offset repairs, 221 and 258 ones that a nearby offset
// does; the rest spread over the range.
TEST(ContrastMappingRoi, EveryValueMatchesReferenceAcrossGains) {
  std::vector<int> anchors = {108, 118, 146, 221, 258, 52429};
  for (int upper = 300; upper < 52429; upper += 1733) anchors.push_back(upper);
  for (const int upper : anchors) {
    SCOPED_TRACE("upper anchor " + std::to_string(upper));
    // n = 5 (65536 - upper) + 2, so that n * 0.2 truncates to 65536 - upper.
    std::vector<uint16_t> samples(static_cast<size_t>(5 * (65536 - upper) + 2), 0);
    std::iota(samples.begin(), samples.begin() + 65536, uint16_t{0});
    EXPECT_EQ(mapped(IMGO_gcABCLinRoi, samples), ReferenceMapping(Variant::Roi, samples));
  }
}

// Shapes at the edges of the rules: one sample, constants either side of the
// limited-gain switch, two values, ties at the cut fractions, the signed
// boundary, and every value once at lengths with every vector tail.
TEST(ContrastMapping, MatchesReferenceAtEdges) {
  struct EdgeCase {
    std::string name;
    std::vector<uint16_t> samples;
  };
  std::vector<EdgeCase> cases;
  for (const uint16_t v : {0, 1, 107, 108, 0x7FFF, 0x8000, 65535}) {
    cases.push_back({"one sample " + std::to_string(v), repeated({{1, v}})});
    cases.push_back({"constant " + std::to_string(v), repeated({{777, v}})});
  }
  cases.push_back({"two values far apart", repeated({{500, 3}, {500, 60000}})});
  cases.push_back({"two neighbours", repeated({{301, 999}, {302, 1000}})});
  cases.push_back({"a fifth exactly at the top", repeated({{80, 100}, {20, 5000}})});
  cases.push_back({"one short of a fifth at the top", repeated({{81, 100}, {19, 5000}})});
  cases.push_back({"3 % ties both ends", repeated({{3, 10}, {94, 2000}, {3, 40000}})});
  cases.push_back({"5 % ties both ends", repeated({{5, 10}, {90, 2000}, {5, 40000}})});
  cases.push_back({"signed boundary", repeated({{40, 0x7FFE}, {10, 0x7FFF}, {10, 0x8000}, {40, 0x8001}})});
  cases.push_back({"both signed extremes", repeated({{50, 0x7FFF}, {50, 0x8000}, {1, 0}})});
  // Every period-th sample, from the middle of the first period on, differs
  // from the rest: an evenly spaced subset of n / period samples sees only
  // those, and its brackets miss on one side.
  struct Periodic {
    int n, period;
  };
  for (const Periodic p : {Periodic{5120, 10}, Periodic{64000, 64}, Periodic{262144, 128}}) {
    for (const uint16_t odd : {0, 60000}) {
      std::vector<uint16_t> periodic(static_cast<size_t>(p.n));
      for (size_t i = 0; i < periodic.size(); ++i) {
        const bool seen = static_cast<int>(i % p.period) == p.period / 2;
        periodic[i] = seen ? odd : static_cast<uint16_t>(odd == 0 ? 30000 + i % 1000 : i % 1000);
      }
      cases.push_back({"every " + std::to_string(p.period) + "th sample " + std::to_string(odd), std::move(periodic)});
    }
  }
  for (int tail = 0; tail <= 33; tail += 1 + tail / 4) {
    std::vector<uint16_t> all(65536 + tail);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i * 40503u);
    cases.push_back({"every value, " + std::to_string(tail) + " more", std::move(all)});
  }
  for (const Function& f : kFunctions) {
    for (const EdgeCase& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      EXPECT_EQ(mapped(f.mapping, c.samples), ReferenceMapping(f.variant, c.samples));
    }
  }
}

// The region form reads rows out of a larger frame: it leaves the packed
// copy in the sample buffer and the bytes of the mapping of that copy, for
// blocks narrower than a vector, single rows and columns, too few samples
// for a cut, dark blocks that take the median path, and samples that repeat
// a few values as sensor frames scaled from 8 bits do.
TEST(ContrastMappingRoi, RegionRowsEqualTheMappingOfTheirCopy) {
  struct Block {
    int cols, rows, frameWidth, low, high, levelStep;
  };
  const Block blocks[] = {{1, 1, 1, 0, 65535, 1},
                          {4, 1, 9, 0, 65535, 1},
                          {1, 37, 3, 0, 65535, 1},
                          {7, 5, 20, 10, 90, 1},
                          {17, 9, 40, 0, 4000, 1},
                          {33, 31, 33, 1000, 17320, 64},
                          {168, 168, 1024, 1000, 17320, 64},
                          {301, 203, 640, 0, 65535, 1},
                          {64, 70, 100, 30000, 30100, 1},
                          {255, 3, 1000, 65000, 65535, 1}};
  std::mt19937 rng(31);
  for (const Block& b : blocks) {
    SCOPED_TRACE(std::to_string(b.cols) + " x " + std::to_string(b.rows) + " of a frame " +
                 std::to_string(b.frameWidth) + " wide");
    const int frameRows = b.rows + 3;
    std::vector<uint16_t> frame(static_cast<size_t>(b.frameWidth) * frameRows);
    std::uniform_int_distribution<int> level(0, (b.high - b.low) / b.levelStep);
    for (uint16_t& s : frame) s = static_cast<uint16_t>(b.low + level(rng) * b.levelStep);
    const int x = b.frameWidth - b.cols, y = 2;
    const size_t n = static_cast<size_t>(b.cols) * b.rows;
    std::vector<uint16_t> packed;
    for (int r = 0; r < b.rows; ++r) {
      const uint16_t* row = frame.data() + static_cast<size_t>(y + r) * b.frameWidth + x;
      packed.insert(packed.end(), row, row + b.cols);
    }
    const std::vector<uint8_t> expected = mapped(IMGO_gcABCLinRoi, packed);
    EXPECT_EQ(expected, ReferenceMapping(Variant::Roi, packed));
    // Every kernel set, the unfused levels with their check, the fused ones
    // and the exact ones in double precision, gives the same bytes.
    for (const corvina_internal::ContrastKernels& set : corvina_internal::AvailableContrastKernels()) {
      SCOPED_TRACE(set.name);
      std::vector<uint16_t> samples(n + 8, 0xBEEF);
      std::vector<uint8_t> dst(n + 8, 0xA5);
      corvina_internal::CopyAndMapRoiRows(frame.data() + static_cast<size_t>(y) * b.frameWidth + x,
                                          static_cast<size_t>(b.frameWidth), b.cols, b.rows, samples.data(), dst.data(),
                                          set);
      EXPECT_EQ(std::vector<uint16_t>(samples.begin(), samples.begin() + n), packed);
      EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + n), expected);
      // Nothing past the block is written.
      EXPECT_EQ(std::vector<uint16_t>(samples.begin() + n, samples.end()), std::vector<uint16_t>(8, 0xBEEF));
      EXPECT_EQ(std::vector<uint8_t>(dst.begin() + n, dst.end()), std::vector<uint8_t>(8, 0xA5));
    }
  }
}

TEST(ContrastMapping, NonPositiveCountWritesNothing) {
  const std::vector<uint16_t> src(8, 1000);
  for (const Function& f : kFunctions) {
    for (const int n : {0, -1, -100}) {
      SCOPED_TRACE(std::string(f.name) + ", n " + std::to_string(n));
      std::vector<uint8_t> dst(8, 0xA5);
      f.mapping(src.data(), dst.data(), n);
      EXPECT_EQ(dst, std::vector<uint8_t>(8, 0xA5));
    }
  }
}

}  // namespace
