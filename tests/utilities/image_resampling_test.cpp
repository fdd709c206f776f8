/*
 * Checks the reduction, resizing, rotation, cutting and box conversion of 16-bit images. Expected
 * values come from small examples worked by hand, from references in plain integer arithmetic, or
 * from the scalar versions in image_kernels.h, which the vector paths must match sample for
 * sample. Many destinations are filled with kUntouched beforehand, so that samples written past
 * the expected output, or not written at all, show up in the comparison.
 */
#include <corvina/utils/image_resampling.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "utils/image/image_kernels.h"

namespace {

constexpr uint16_t kUntouched = 0xBEEF;

// A fixed seed repeats the samples from run to run, but the standard leaves the distribution's
// algorithm to the library. Expected values must therefore be computed from the returned samples,
// not written down as constants.
std::vector<uint16_t> RandomSamples(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(0, 65535);
  std::vector<uint16_t> samples(count);
  for (auto& s : samples) s = static_cast<uint16_t>(value(rng));
  return samples;
}

// Halving average in plain integer arithmetic, independent of the bit trick.
int half(int a, int b) { return (a + b) / 2; }

// Pyramids

TEST(Pyramid, SmallBlockExamplesSwitchAtWidth16) {
  struct Case {
    int width;
    uint16_t expected;
  } cases[] = {{16, 0}, {14, 1}, {15, 1}, {17, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::vector<uint16_t> src(static_cast<size_t>(c.width) * 2, 0);
    // The block 3, 0 / 0, 1 tells two rounding rules apart. Below width 16 the four samples are
    // averaged at once, (3 + 0 + 0 + 1) / 4 = 1; from 16 on the halving is nested, half(half(3,
    // 0), half(0, 1)) = half(1, 0) = 0.
    src[0] = 3;
    src[1] = 0;
    src[c.width] = 0;
    src[c.width + 1] = 1;
    std::vector<uint16_t> dst(c.width / 2, kUntouched);
    Pyramid(src.data(), dst.data(), c.width, 2);
    EXPECT_EQ(dst[0], c.expected);
  }
}

TEST(Pyramid, OddLastColumnAndRowAreDropped) {
  std::vector<uint16_t> src(25, 60000);
  // Each 2 x 2 block holds one value, 0, 4, 8 or 12, so its average is exact. The fifth row and
  // column keep 60000, which would raise an output visibly if it were read.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src[y * 5 + x] = static_cast<uint16_t>(4 * (y / 2 * 2 + x / 2));
  std::vector<uint16_t> dst(5, kUntouched);
  Pyramid(src.data(), dst.data(), 5, 5);
  EXPECT_EQ((std::vector<uint16_t>{0, 4, 8, 12, kUntouched}), dst);
}

TEST(Pyramid, NestedHalvingOfFullRangeSamplesMatchesIntegerReference) {
  const int width = 40, height = 6;
  const std::vector<uint16_t> src = RandomSamples(width * height, 7);
  std::vector<uint16_t> dst(width / 2 * height / 2);
  Pyramid(src.data(), dst.data(), width, height);
  for (int r = 0; r < height / 2; ++r) {
    for (int k = 0; k < width / 2; ++k) {
      const uint16_t* t = &src[2 * r * width + 2 * k];
      const uint16_t* b = t + width;
      ASSERT_EQ(dst[r * (width / 2) + k], half(half(t[0], t[1]), half(b[0], b[1]))) << r << "," << k;
    }
  }
}

TEST(Pyramid, VectorPathEqualsScalarReferenceForEveryTail) {
  // Starts below 16 to cover both rounding rules, and takes odd and even widths so that different
  // numbers of samples are left after the vector steps.
  for (int width = 14; width <= 60; ++width) {
    for (int height : {2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      const std::vector<uint16_t> src = RandomSamples(static_cast<size_t>(width) * height, width * 31 + height);
      const size_t outCount = static_cast<size_t>(width / 2) * (height / 2);
      std::vector<uint16_t> fast(outCount + 8, kUntouched), slow(outCount + 8, kUntouched);
      Pyramid(src.data(), fast.data(), width, height);
      PyramidScalar(src.data(), slow.data(), width, height);
      ASSERT_EQ(slow, fast);
      // The comparison above would also pass if both versions overran alike, so the first guard
      // sample is checked by itself.
      EXPECT_EQ(fast[outCount], kUntouched);
    }
  }
}

TEST(Pyramid2, RegionOfAStridedImageMatchesIntegerReference) {
  const int stride = 50;
  const std::vector<uint16_t> src = RandomSamples(stride * 12, 3);
  // The maxima are exclusive here: 40 - 3 = 37 columns and 9 - 2 = 7 rows. tagMINMAXRECT32S, used
  // further down, includes its maxima.
  const tagMINMAXRECT roi = {3, 2, 40, 9};  // 37 x 7: 18 outputs a row, 3 rows
  std::vector<uint16_t> dst(18 * 3 + 1, kUntouched);
  Pyramid2(src.data(), dst.data(), stride, 12, roi);
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 18; ++k) {
      const uint16_t* t = &src[(2 + 2 * r) * stride + 3 + 2 * k];
      ASSERT_EQ(dst[r * 18 + k], half(half(t[0], t[1]), half(t[stride], t[stride + 1])));
    }
  }
  EXPECT_EQ(dst.back(), kUntouched);
}

TEST(Pyramid4, BlockOfFourRowsMatchesIntegerReference) {
  const int stride = 70;
  const std::vector<uint16_t> src = RandomSamples(stride * 11, 5);
  const tagMINMAXRECT roi = {1, 1, 67, 11};  // 66 x 10: 16 outputs a row, 2 rows
  std::vector<uint16_t> dst(16 * 2 + 1, kUntouched);
  Pyramid4(src.data(), dst.data(), stride, 11, roi);
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 16; ++k) {
      // Each row is halved across first, then the four row results are halved in pairs. Every
      // halving rounds down, so a single division by 16 could give a different value.
      int rows[4];
      for (int m = 0; m < 4; ++m) {
        const uint16_t* p = &src[(1 + 4 * r + m) * stride + 1 + 4 * k];
        rows[m] = half(half(p[0], p[1]), half(p[2], p[3]));
      }
      ASSERT_EQ(dst[r * 16 + k], half(half(rows[0], rows[1]), half(rows[2], rows[3])));
    }
  }
  EXPECT_EQ(dst.back(), kUntouched);
}

TEST(Pyramid2And4, VectorPathsEqualScalarReferencesForEveryTail) {
  const int stride = 200;
  const std::vector<uint16_t> src = RandomSamples(stride * 16, 11);
  // Begins at 0 to include an empty region, and height 1 yields no output row in either function.
  // The largest output, 60 x 3 samples from Pyramid2, fits well within the 400.
  for (int regionWidth = 0; regionWidth <= 120; ++regionWidth) {
    for (int regionHeight : {1, 4, 7}) {
      SCOPED_TRACE(testing::Message() << regionWidth << "x" << regionHeight);
      const tagMINMAXRECT roi = {5, 3, static_cast<int16_t>(5 + regionWidth), static_cast<int16_t>(3 + regionHeight)};
      std::vector<uint16_t> fast(400, kUntouched), slow(400, kUntouched);
      Pyramid2(src.data(), fast.data(), stride, 16, roi);
      Pyramid2Scalar(src.data(), slow.data(), stride, 16, roi);
      ASSERT_EQ(slow, fast);
      fast.assign(400, kUntouched);
      slow.assign(400, kUntouched);
      Pyramid4(src.data(), fast.data(), stride, 16, roi);
      Pyramid4Scalar(src.data(), slow.data(), stride, 16, roi);
      ASSERT_EQ(slow, fast);
    }
  }
}

// Bilinear and bicubic resizing

TEST(Resize, QuarteringSamplesTopLeftAlignedPixels) {
  std::vector<uint16_t> src(16);
  // Output (x, y) reads source (2x, 2y), that is samples 0, 2, 8 and 10. Averaging or centre
  // alignment would give other values, such as 250 for the first block's mean.
  for (int k = 0; k < 16; ++k) src[k] = static_cast<uint16_t>(100 * k);
  std::vector<uint16_t> dst(4);
  IMGO_Resize(src.data(), {4, 4, 0}, dst.data(), {2, 2, 0});
  EXPECT_EQ((std::vector<uint16_t>{0, 200, 800, 1000}), dst);
}

TEST(Resize, EnlargingInterpolatesAndHoldsTheLastPair) {
  // Columns at j / 2, limited to column 2 (width - 2): weights are exact halves.
  const std::vector<uint16_t> src = {0, 100, 200, 300, 0, 100, 200, 300};
  // Equal source rows leave only the horizontal weights visible. Output 5 lies at 2.5, which would
  // interpolate to 250, but the limit holds it at column 2 and gives 200.
  std::vector<uint16_t> dst(16);
  IMGO_Resize(src.data(), {4, 2, 0}, dst.data(), {8, 2, 0});
  const std::vector<uint16_t> row = {0, 50, 100, 150, 200, 200, 200, 200};
  EXPECT_EQ(row, std::vector<uint16_t>(dst.begin(), dst.begin() + 8));
  EXPECT_EQ(row, std::vector<uint16_t>(dst.begin() + 8, dst.end()));
}

TEST(Resize, SourceSmallerThanTwoByTwoWritesNothing) {
  const std::vector<uint16_t> src = {7, 8, 9};
  for (tagSize32S size : {tagSize32S{3, 1, 0}, tagSize32S{1, 3, 0}}) {
    std::vector<uint16_t> dst(9, kUntouched);
    IMGO_Resize(src.data(), size, dst.data(), {3, 3, 0});
    EXPECT_EQ(std::vector<uint16_t>(9, kUntouched), dst);
  }
}

TEST(Bicubic, ConstantImagesKeepTheirValueUpTo255) {
  // Results are capped at 255 although the samples have 16 bits, so 1000 becomes 255. The uneven
  // scale also makes the test depend on the weights summing to one at fractional positions.
  struct Case {
    uint16_t value;
    uint16_t expected;
  } cases[] = {{1000, 255}, {100, 100}, {255, 255}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::vector<uint16_t> src(6 * 5, c.value);
    std::vector<uint16_t> dst(11 * 7);
    Bicubic(src.data(), 6, 5, dst.data(), 11, 7);
    EXPECT_EQ(std::vector<uint16_t>(dst.size(), c.expected), dst);
  }
}

TEST(Bicubic, UnitScaleReproducesInteriorAndShiftsTheEdgesInward) {
  // At integer positions the weights are 0, 1, 0, 0 on base - 1 .. base + 2;
  // the base is kept at 1 .. size - 3, so row 0 repeats row 1 and the last
  // two rows repeat row size - 3 (likewise for columns).
  const int w = 7, h = 6;
  std::vector<uint16_t> src(w * h);
  // The values reach 205 at most, so the cap at 255 cannot affect the comparison.
  for (int k = 0; k < w * h; ++k) src[k] = static_cast<uint16_t>(k * 5 % 251);
  std::vector<uint16_t> dst(w * h);
  Bicubic(src.data(), w, h, dst.data(), w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int sy = std::min(std::max(y, 1), h - 3);
      const int sx = std::min(std::max(x, 1), w - 3);
      ASSERT_EQ(dst[y * w + x], src[sy * w + sx]) << x << "," << y;
    }
  }
}

// Four neighbouring samples are needed in each direction, and each of these sizes is one short in
// one of them.
TEST(Bicubic, SourceSmallerThanFourByFourWritesNothing) {
  const std::vector<uint16_t> src(12, 9);
  for (auto size : {std::pair<int, int>{3, 4}, std::pair<int, int>{4, 3}}) {
    std::vector<uint16_t> dst(16, kUntouched);
    Bicubic(src.data(), size.first, size.second, dst.data(), 4, 4);
    EXPECT_EQ(std::vector<uint16_t>(16, kUntouched), dst);
  }
}

// Rotation

TEST(RotateImg, ZeroAngleOnEqualEvenSizesReproducesTheSource) {
  const std::vector<uint16_t> src = RandomSamples(8 * 6, 17);
  std::vector<uint16_t> dst(8 * 6);
  IMGO_RotateImg(src.data(), 8, 6, 0.0f, dst.data(), 8, 6);
  EXPECT_EQ(src, dst);
}

TEST(RotateImg, QuarterTurnMapsRowsToColumns) {
  // At 90 degrees u = W - r and v = j (the cosine is not exactly 0, so allow 1).
  const int n = 8;
  const std::vector<uint16_t> src = RandomSamples(n * n, 19);
  std::vector<uint16_t> dst(n * n);
  IMGO_RotateImg(src.data(), n, n, 90.0f, dst.data(), n, n);
  // Row 0 is skipped because u = 8 lies outside columns 0 .. 7. Row 1, column 0 has u = 7 and v =
  // 0, so it takes the last sample of the first source row.
  for (int r = 1; r < n; ++r)
    for (int j = 0; j < n - 1; ++j) EXPECT_NEAR(dst[r * n + j], src[j * n + n - r], 1) << r << "," << j;
}

TEST(RotateImg, PositionsOutsideTheSourceReadZero) {
  // A 4 x 4 source centred in a 12 x 12 destination: u = j - 4, v = r - 4.
  const std::vector<uint16_t> src(16, 1000);
  // The fill value proves that zeros outside the source are actually written.
  std::vector<uint16_t> dst(144, kUntouched);
  IMGO_RotateImg(src.data(), 4, 4, 0.0f, dst.data(), 12, 12);
  for (int r = 0; r < 12; ++r) {
    for (int j = 0; j < 12; ++j) {
      const bool inside = r >= 4 && r < 8 && j >= 4 && j < 8;
      ASSERT_EQ(dst[r * 12 + j], inside ? 1000 : 0) << r << "," << j;
    }
  }
}

// Cut with edge replication

TEST(SubRectFillIn, CopiesAndReplicatesTheBorder) {
  // 3 x 2 image: rows (5, 6, 7) and (8, 9, 10).
  const std::vector<uint16_t> src = {5, 6, 7, 8, 9, 10};
  // Rectangles hold x, y, width and height, and each coordinate is clamped to the image. For {-2,
  // 0, 4, 1} columns -2, -1, 0, 1 become 0, 0, 0, 1 and give 5, 5, 5, 6.
  struct Case {
    const char* name;
    tagRect32S rect;
    std::vector<uint16_t> expected;
  } cases[] = {
      {"left of the image", {-2, 0, 4, 1}, {5, 5, 5, 6}},
      {"inside", {1, 0, 2, 2}, {6, 7, 9, 10}},
      {"below the image", {0, 1, 3, 3}, {8, 9, 10, 8, 9, 10, 8, 9, 10}},
      {"wholly outside, up and right", {5, -3, 2, 1}, {7, 7}},
      {"empty", {0, 0, 0, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> dst(12, kUntouched);
    IMGO_QVSGetSubRect_FILLIN(src.data(), dst.data(), 3, 2, c.rect);
    std::vector<uint16_t> expected = c.expected;
    expected.resize(12, kUntouched);
    EXPECT_EQ(expected, dst);
  }
}

// With no columns there is no edge sample to repeat, so even a 2 x 2 request leaves the
// destination alone.
TEST(SubRectFillIn, EmptyImageWritesNothing) {
  const uint16_t sample = 1;
  std::vector<uint16_t> dst(4, kUntouched);
  IMGO_QVSGetSubRect_FILLIN(&sample, dst.data(), 0, 1, {0, 0, 2, 2});
  EXPECT_EQ(std::vector<uint16_t>(4, kUntouched), dst);
}

// Box conversions and out-of-image tests

TEST(CenRectToMMRect, KeepsOnePixelFreeOnEveryBorder) {
  // The maximum is counted from the already limited minimum. A box at (0, 0) starts at -5, moves
  // to 1 and ends at 1 + 10 - 1 = 10, keeping its size; at cx = 99 it starts at 94 and is cut from
  // 103 to 98.
  struct Case {
    tagCENTERRECT box;
    tagMINMAXRECT32S expected;
  } cases[] = {
      {{0, 0, 10, 10, 100}, {1, 1, 10, 10}},
      {{99, 50, 10, 10, 100}, {94, 45, 98, 54}},
      {{50, 50, 10, 10, 100}, {45, 45, 54, 54}},
      {{50, 96, 11, 7, 77}, {45, 93, 55, 98}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.cx << "," << c.box.cy);
    tagMINMAXRECT32S out = {-7, -7, -7, -7};
    IMGO_CenRect16S2MMRect32S(c.box, &out, 100, 100);
    EXPECT_EQ(c.expected.minX, out.minX);
    EXPECT_EQ(c.expected.minY, out.minY);
    EXPECT_EQ(c.expected.maxX, out.maxX);
    EXPECT_EQ(c.expected.maxY, out.maxY);
  }
}

TEST(MMRectToCenRect, InvertsTheCornerFormForOddSizesInside) {
  // Odd sizes have an exact middle: cx 30 with width 11 gives 25 .. 35, whose mean is 30. An even
  // width of 10 at 50 gives 45 .. 54 and would come back as 49.
  for (const tagCENTERRECT box : {tagCENTERRECT{30, 40, 11, 5, 55}, tagCENTERRECT{60, 20, 1, 9, 9}}) {
    tagMINMAXRECT32S corners;
    IMGO_CenRect16S2MMRect32S(box, &corners, 100, 100);
    tagCENTERRECT back = {};
    IMGO_MMRect32S2CenRect16S(corners, &back);
    EXPECT_EQ(box.cx, back.cx);
    EXPECT_EQ(box.cy, back.cy);
    EXPECT_EQ(box.width, back.width);
    EXPECT_EQ(box.height, back.height);
    EXPECT_EQ(box.area, back.area);
  }
}

TEST(MMRectToCenRect, EvenSizeCentreRoundsDown) {
  tagCENTERRECT out = {};
  IMGO_MMRect32S2CenRect16S({10, 20, 19, 29}, &out);
  EXPECT_EQ(14, out.cx);
  EXPECT_EQ(24, out.cy);
  EXPECT_EQ(10, out.width);
  EXPECT_EQ(10, out.height);
  EXPECT_EQ(100, out.area);
}

TEST(OutOfImage, PointsAndBoxes) {
  // Points in whole pixels need a margin of 10, so 10 .. 89 counts as inside.
  struct PointCase {
    tagPoint16S p;
    bool outside;
  } points16[] = {{{10, 10}, false}, {{9, 50}, true}, {{90, 50}, true}, {{89, 89}, false}, {{50, 90}, true}};
  for (const PointCase& c : points16) {
    EXPECT_EQ(c.outside, IMGO_IsPoint16SOutImg(100, 100, c.p)) << c.p.x << "," << c.p.y;
  }

  // Real-valued points have no margin: 0 is inside and 100 is outside.
  struct PointFCase {
    tagPoint32F p;
    bool outside;
  } points32[] = {{{0.0f, 0.0f}, false},
                  {{-0.01f, 5.0f}, true},
                  {{99.99f, 99.99f}, false},
                  {{100.0f, 5.0f}, true},
                  {{5.0f, 100.0f}, true}};
  for (const PointFCase& c : points32) {
    EXPECT_EQ(c.outside, IMGO_IsPoint32FOutImg(100, 100, c.p)) << c.p.x << "," << c.p.y;
  }

  // Box maxima are inclusive, so 99 is the last valid column or row.
  struct BoxCase {
    tagMINMAXRECT32S box;
    bool outside;
  } boxes[] = {{{0, 0, 99, 99}, false}, {{-1, 0, 50, 50}, true}, {{0, 0, 100, 50}, true}, {{0, 0, 50, 100}, true}};
  for (const BoxCase& c : boxes) EXPECT_EQ(c.outside, IMGO_IsMMRect32SOutImg(100, 100, &c.box));
}

}  // namespace
