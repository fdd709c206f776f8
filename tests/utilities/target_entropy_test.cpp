#include <corvina/utils/target_entropy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "support/guarded_buffer.h"

namespace {

using Image = std::vector<uint16_t>;

tagTargetObject TargetAt(float cx, float cy) {
  tagTargetObject target{};
  target.centerX = cx;
  target.centerY = cy;
  return target;
}

// Entropy in bits of a distribution given by counts.
double EntropyOfCounts(std::initializer_list<int> counts) {
  int total = 0;
  for (int c : counts) total += c;
  double bits = 0.0;
  for (int c : counts) {
    if (c > 0) bits -= static_cast<double>(c) / total * std::log2(static_cast<double>(c) / total);
  }
  return bits;
}

TEST(TargetEntropy, OuterWindowMustFitAroundTheTarget) {
  struct Case {
    const char* name;
    float cx, cy;
  };
  // Outer size 20 needs 10 samples on every side in a 60 x 60 image.
  const Case cases[] = {
      {"5 from the left", 5, 30},    {"5 from the top", 30, 5},     {"5 from the right", 55, 30},
      {"5 from the bottom", 30, 55}, {"left of the image", -3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img(60 * 60, 100);
    img[30 * 60 + 30] = 4000;
    const Image before = img;
    tagTargetObject target = TargetAt(c.cx, c.cy);
    EXPECT_EQ(SO_CalcuTargetEntropy(img.data(), &target, 60, 60, 4, 20, 1.0, 0.0), 0.0);
    EXPECT_EQ(SO_CalcuBackGroundEntropy(img.data(), &target, 60, 60, 4, 20, 1.0, 0.0), 0.0);
    EXPECT_EQ(img, before);
  }
}

TEST(TargetEntropy, ConstantImageGivesTheFloors) {
  struct Sizes {
    int inner, outer;
  };
  for (const Sizes s : {Sizes{1, 1}, Sizes{2, 10}, Sizes{3, 7}, Sizes{4, 8}, Sizes{5, 9}, Sizes{10, 20}}) {
    SCOPED_TRACE(testing::Message() << "inner " << s.inner << ", outer " << s.outer);
    Image img(40 * 40, 1234);
    tagTargetObject target = TargetAt(20.5f, 19.0f);
    // One level with share 1 contributes 0 bits; every level difference is 0.
    EXPECT_EQ(SO_CalcuBackGroundEntropy(img.data(), &target, 40, 40, s.inner, s.outer, 0.1, 3.0), 0.01);
    EXPECT_EQ(SO_CalcuTargetEntropy(img.data(), &target, 40, 40, s.inner, s.outer, 0.1, 3.0), 1.0);
  }
}

// A horizontal ramp of 10 levels per column is its own neighbourhood mean and
// has no extremes far from the borders of a 20-row image, so the clean-up
// leaves it alone. Each inner pixel then sees 2N+1 columns of 2N+1 samples:
// levels bc + 10j, j = -N .. N, each with share 1 / (2N+1).
TEST(TargetEntropy, WeightedLocalEntropyOfARamp) {
  constexpr int kWidth = 26, kHeight = 20;
  const double n1 = 2 * 100.0 * (1.0 / 3.0) * std::log2(3.0);                // N = 1
  const double n2 = (400.0 + 100.0 + 100.0 + 400.0) / 5.0 * std::log2(5.0);  // N = 2
  struct Case {
    int inner, outer;
    double expected;  // 2h x 2h equal entries over inner x inner
  };
  const Case cases[] = {
      {4, 8, n1}, {3, 7, n1 * 4.0 / 9.0}, {5, 9, n1 * 16.0 / 25.0}, {2, 10, n2}, {1, 9, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "inner " << c.inner << ", outer " << c.outer);
    Image img(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) img[y * kWidth + x] = static_cast<uint16_t>(10 * x);
    }
    const Image before = img;
    tagTargetObject target = TargetAt(12.5f, 10.0f);
    EXPECT_NEAR(SO_CalcuTargetEntropy(img.data(), &target, kWidth, kHeight, c.inner, c.outer, 1.0, 0.0), c.expected,
                1e-9 * c.expected);
    EXPECT_EQ(img, before);
  }
}

TEST(TargetEntropy, HotCentreTakesTheMeanOfItsNeighbours) {
  struct Case {
    const char* name;
    int width, height;
    float cx, cy;
    int inner, outer;
    std::vector<uint16_t> neighbours;  // row-major around the centre, centre skipped
    uint16_t expected;
  };
  const Case cases[] = {
      // 360 / 8.
      {"eight neighbours", 40, 40, 20.5f, 20.5f, 4, 10, {10, 20, 30, 40, 50, 60, 70, 80}, 45},
      // 1 + 2 + ... + 8 = 36; 36 / 8 truncated.
      {"truncated mean", 40, 40, 20.5f, 20.5f, 4, 10, {1, 2, 3, 4, 5, 6, 7, 8}, 4},
      // Only (0, 1), (1, 0) and (1, 1) exist at the corner: 180 / 3.
      {"corner: three neighbours", 8, 8, 0.5f, 0.5f, 1, 1, {30, 60, 90}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img(c.width * c.height, 100);
    const int x0 = static_cast<int>(c.cx), y0 = static_cast<int>(c.cy);
    size_t next = 0;
    for (int y = std::max(y0 - 1, 0); y <= y0 + 1; ++y) {
      for (int x = std::max(x0 - 1, 0); x <= x0 + 1; ++x) {
        if (x != x0 || y != y0) img[y * c.width + x] = c.neighbours[next++];
      }
    }
    ASSERT_EQ(next, c.neighbours.size());
    img[y0 * c.width + x0] = 5000;
    Image settled = img;
    settled[y0 * c.width + x0] = c.expected;

    tagTargetObject target = TargetAt(c.cx, c.cy);
    const double hot = SO_CalcuTargetEntropy(img.data(), &target, c.width, c.height, c.inner, c.outer, 1.0, 0.0);
    EXPECT_EQ(img[y0 * c.width + x0], c.expected);
    // The measure is that of the image with the mean already in place.
    EXPECT_EQ(hot, SO_CalcuTargetEntropy(settled.data(), &target, c.width, c.height, c.inner, c.outer, 1.0, 0.0));
  }
}

// Inner window for a centre (20.5, cy), outer size 10, inner size 4: columns
// 18 .. 21; rows 18 .. 21 for cy = 20.5, rows 6 .. 9 for cy = 8.5.
TEST(TargetEntropy, ExtremesFarFromTheBordersTakeTheirRightNeighbour) {
  struct Case {
    const char* name;
    float cy;
    int row;  // first inner row; the markers sit there, outside the centre's 3 x 3
    bool replaced;
  };
  const Case cases[] = {{"far from every border", 20.5f, 18, true}, {"within 10 rows of the top", 8.5f, 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kSize = 40;
    Image img(kSize * kSize, 50);
    auto at = [&](int y, int x) -> uint16_t& { return img[y * kSize + x]; };
    at(c.row, 18) = 900;  // largest, first occurrence
    at(c.row, 19) = 60;
    at(c.row, 20) = 1;  // smallest
    at(c.row, 21) = 40;
    at(c.row + 3, 18) = 900;  // equal to the largest, later: kept

    tagTargetObject target = TargetAt(20.5f, c.cy);
    SO_CalcuTargetEntropy(img.data(), &target, kSize, kSize, 4, 10, 1.0, 0.0);
    EXPECT_EQ(at(c.row, 18), c.replaced ? 60 : 900);
    EXPECT_EQ(at(c.row, 20), c.replaced ? 40 : 1);
    EXPECT_EQ(at(c.row + 3, 18), 900);
    EXPECT_EQ(at(c.row, 19), 60);
    EXPECT_EQ(at(c.row, 21), 40);
  }
}

// The accumulator has one entry per inner pixel of at most 10 x 10, and the
// inner window must lie within the outer one.
TEST(TargetEntropy, UnsupportedInnerSizesGiveZeroAndLeaveTheImage) {
  struct Sizes {
    int inner, outer;
  };
  for (const Sizes s : {Sizes{11, 20}, Sizes{12, 30}, Sizes{6, 5}, Sizes{0, 10}, Sizes{-2, 10}}) {
    SCOPED_TRACE(testing::Message() << "inner " << s.inner << ", outer " << s.outer);
    Image img(60 * 60);
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint16_t>((i * 37) % 251);
    const Image before = img;
    tagTargetObject target = TargetAt(30.5f, 30.5f);
    EXPECT_EQ(SO_CalcuTargetEntropy(img.data(), &target, 60, 60, s.inner, s.outer, 1.0, 0.0), 0.0);
    EXPECT_EQ(img, before);
  }
}

// Two levels in equal halves of a 10 x 10 window (no hole for inner size 1)
// give 1 bit; levels that map to the same grey level give the floor 0.01.
TEST(BackgroundEntropy, GreyLevelsClampToTheEightBitRange) {
  struct Case {
    const char* name;
    double gain, offset;
    uint16_t left, right;
    double expected;
  };
  const Case cases[] = {
      {"300 and 255 both map to 255", 1.0, 0.0, 300, 255, 0.01},
      {"300 and 254 differ", 1.0, 0.0, 300, 254, 1.0},
      {"negative mapped values go to 0", 1.0, -1000.0, 10, 900, 0.01},
      {"1001 maps to 1", 1.0, -1000.0, 10, 1001, 1.0},
      {"fractions truncate: 0.5 x 3 and 0.5 x 2 both give 1", 0.5, 0.0, 3, 2, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kSize = 30;
    Image img(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) img[y * kSize + x] = x < 15 ? c.left : c.right;
    }
    tagTargetObject target = TargetAt(15.0f, 15.0f);  // columns 10 .. 19
    EXPECT_NEAR(SO_CalcuBackGroundEntropy(img.data(), &target, kSize, kSize, 1, 10, c.gain, c.offset), c.expected,
                1e-12);
  }
}

// Outer size 10 around (15, 15): rows and columns 10 .. 19, centre (15, 15).
// The 3 x 3 block around the centre holds 200, the ring of 16 around it 100,
// the rest 0.
TEST(BackgroundEntropy, HoleAroundTheCentre) {
  struct Case {
    int inner;
    double expected;
  };
  const Case cases[] = {
      {3, EntropyOfCounts({75, 16, 8})},  // hole: the centre sample alone
      {4, EntropyOfCounts({75, 16})},     // hole: the 3 x 3 block
      {5, EntropyOfCounts({75, 16})},
      {1, EntropyOfCounts({75, 16, 9})},  // no hole
  };
  constexpr int kSize = 30;
  Image img(kSize * kSize, 0);
  for (int y = 13; y <= 17; ++y) {
    for (int x = 13; x <= 17; ++x) img[y * kSize + x] = (std::abs(y - 15) <= 1 && std::abs(x - 15) <= 1) ? 200 : 100;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "inner " << c.inner);
    tagTargetObject target = TargetAt(15.0f, 15.0f);
    EXPECT_NEAR(SO_CalcuBackGroundEntropy(img.data(), &target, kSize, kSize, c.inner, 10, 1.0, 0.0), c.expected, 1e-12);
  }
}

TEST(BackgroundEntropy, WindowStartsAtZeroWhenTheSizeExceedsTheCentre) {
  // Outer size 10, cx = cy = 7: the fit needs 5 samples each side; the window
  // is rows and columns 0 .. 9 instead of 2 .. 11. Rows 10 and 11 hold 1.
  constexpr int kSize = 20;
  Image img(kSize * kSize, 0);
  for (int y = 10; y < 12; ++y) {
    for (int x = 0; x < kSize; ++x) img[y * kSize + x] = 1;
  }
  tagTargetObject target = TargetAt(7.0f, 7.0f);
  EXPECT_EQ(SO_CalcuBackGroundEntropy(img.data(), &target, kSize, kSize, 1, 10, 100.0, 0.0), 0.01);
}

// An image placed against an inaccessible page, at its end or at its start,
// so that any read or write outside it faults.
class GuardedImage {
 public:
  GuardedImage(int width, int height, bool atEnd) : buffer_(static_cast<size_t>(width) * height, atEnd) {
    if (buffer_.data() == nullptr) return;
    for (int i = 0; i < width * height; ++i) buffer_.data()[i] = static_cast<uint16_t>((i * 7919) % 4001);
  }

  uint16_t* pixels() const { return buffer_.data(); }

 private:
  GuardedBuffer<uint16_t> buffer_;
};

// Odd outer sizes in an image only as tall as their even part, and centres
// past the right or bottom edge (which the fit test admits), would place
// reads outside the image; the measures that would read there give 0.
TEST(EntropyWindows, WindowsThatWouldLeaveTheImageGiveZero) {
  struct Case {
    const char* name;
    int width, height;
    float cx, cy;
    int inner, outer;
    bool targetZero, backgroundZero;
  };
  const Case cases[] = {
      {"odd outer size, 4 rows", 30, 4, 15.0f, 2.0f, 4, 5, true, true},
      {"odd outer size, 4 columns", 4, 30, 2.0f, 15.0f, 4, 5, true, true},
      // Inner size 3 keeps the target's reads in columns 0 .. 1.
      {"odd outer size, 4 columns, small inner", 4, 30, 2.0f, 15.0f, 3, 5, false, true},
      {"centre past the right edge", 20, 30, 30.0f, 15.0f, 4, 10, true, false},
      {"centre past the bottom edge", 30, 20, 15.0f, 30.0f, 4, 10, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool atEnd : {true, false}) {
      GuardedImage img(c.width, c.height, atEnd);
      ASSERT_NE(img.pixels(), nullptr);
      tagTargetObject target = TargetAt(c.cx, c.cy);
      const double t = SO_CalcuTargetEntropy(img.pixels(), &target, c.width, c.height, c.inner, c.outer, 1.0, 0.0);
      const double b = SO_CalcuBackGroundEntropy(img.pixels(), &target, c.width, c.height, c.inner, c.outer, 1.0, 0.0);
      EXPECT_EQ(t == 0.0, c.targetZero);
      EXPECT_EQ(b == 0.0, c.backgroundZero);
    }
  }
}

// Every size and a grid of centres in and around a small image: no access
// may leave the image (a stray one faults on the guard pages).
TEST(EntropyWindows, NoAccessOutsideTheImageForAnyPlacement) {
  constexpr int kWidth = 17, kHeight = 12;
  for (bool atEnd : {true, false}) {
    GuardedImage img(kWidth, kHeight, atEnd);
    ASSERT_NE(img.pixels(), nullptr);
    for (int outer = 1; outer <= 13; ++outer) {
      for (int inner = 1; inner <= std::min(outer, 10); ++inner) {
        for (float cy = -1.0f; cy <= kHeight + 2.0f; cy += 0.5f) {
          for (float cx = -1.0f; cx <= kWidth + 2.0f; cx += 0.5f) {
            tagTargetObject target = TargetAt(cx, cy);
            const double b = SO_CalcuBackGroundEntropy(img.pixels(), &target, kWidth, kHeight, inner, outer, 0.1, 0.0);
            const double t = SO_CalcuTargetEntropy(img.pixels(), &target, kWidth, kHeight, inner, outer, 0.1, 0.0);
            ASSERT_TRUE(std::isfinite(b) && std::isfinite(t)) << "outer " << outer << " inner " << inner;
          }
        }
      }
    }
  }
}

}  // namespace
