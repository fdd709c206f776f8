/*
 * Checks the image kernels against numbers worked out by hand or by plain loops, from projections
 * and histograms through gradients and integral images to the intensity centroid. A typical test
 * builds a small image, presets the output with a value the kernel should replace, calls the
 * kernel and compares the result exactly; floating tolerances appear where angles or divisions
 * round. Integral images take two steps: a kernel first fills a table one entry wider and higher
 * than the image, and later calls read box sums, variances or means from it. Two fixtures hold
 * state within a test, one for the tables and one for the box and centroid.
 */
#include <corvina/utils/image_statistics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "utils/image/image_kernels.h"

namespace {

// The same seed repeats the same samples, so a failure can be reproduced. The standard fixes the
// engine's sequence but not how the distribution maps it, so tests should compute their expected
// values from the samples and not hard-code them. Keep maxValue within 0..65535, as the cast drops
// higher bits.
std::vector<uint16_t> RandomSamples(size_t count, uint32_t seed, int maxValue = 65535) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(0, maxValue);
  std::vector<uint16_t> samples(count);
  for (auto& s : samples) s = static_cast<uint16_t>(value(rng));
  return samples;
}

// Projections

TEST(Projections, SumsWrapInSixteenBitsAndThePeakIsSigned) {
  // Column 0: 3 x 30000 = 90000, wrapping to 24464. Column 1: 3 x 20000 =
  // 60000, read back as -5536 and ignored by the peak.
  const std::vector<uint16_t> img = {30000, 20000, 30000, 20000, 30000, 20000};
  int16_t columns[2] = {};
  int16_t peak = -1;
  IMGO_Project_Horizental(img.data(), 2, 3, columns, &peak);
  EXPECT_EQ(24464, columns[0]);
  EXPECT_EQ(-5536, columns[1]);
  EXPECT_EQ(24464, peak);

  int16_t rows[3] = {};
  // The two limits after the output pick the columns to sum, both included: 1..1 takes only the
  // 20000 of each row.
  IMGO_Project_Vertical(img.data(), 2, 3, rows, 1, 1, &peak);
  EXPECT_EQ(20000, rows[0]);
  EXPECT_EQ(20000, peak);
  // The peak still holds 20000 from the call before. Expecting 0 below shows that each call starts
  // its peak afresh and that negative row sums do not lower it under 0.
  IMGO_Project_Vertical(img.data(), 2, 3, rows, 0, 1, &peak);
  EXPECT_EQ(-15536, rows[0]);  // 50000
  EXPECT_EQ(0, peak);
}

TEST(Projections, RowBandIsClampedIntoTheImage) {
  const std::vector<uint16_t> img = {1, 2, 3, 4, 5, 6};  // 3 x 2
  // Limits -5..100 clamp to columns 0..2, giving 1 + 2 + 3 = 6 and 4 + 5 + 6 = 15. A first column
  // after the last is an empty band, which must store zeros over the preset 99.
  struct Case {
    int16_t first, last;
    int16_t row0, row1;
  } cases[] = {{-5, 100, 6, 15}, {1, 1, 2, 5}, {2, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    int16_t rows[2] = {99, 99};
    int16_t peak = 99;
    IMGO_Project_Vertical(img.data(), 3, 2, rows, c.first, c.last, &peak);
    EXPECT_EQ(c.row0, rows[0]);
    EXPECT_EQ(c.row1, rows[1]);
    // Row 1 is never the smaller sum in these cases, so it alone decides the peak.
    EXPECT_EQ(std::max<int16_t>(c.row1, 0), peak);
  }
}

TEST(Projections, RowOffsetsAddressImagesBeyond32768Samples) {
  // A row offset kept in 16 signed bits would overflow from row 110 on, where 110 * 300 = 33000
  // exceeds 32767.
  const int width = 300, height = 200;  // 60000 samples
  const std::vector<uint16_t> img = RandomSamples(width * height, 23, 1000);
  std::vector<int16_t> rows(height);
  int16_t peak = 0;
  IMGO_Project_Vertical(img.data(), width, height, rows.data(), 10, 289, &peak);
  for (int y = 0; y < height; ++y) {
    int sum = 0;
    for (int x = 10; x <= 289; ++x) sum += img[y * width + x];
    // Up to 280 samples of 1000 add to 280000, so the exact sum is cut to its low 16 bits and then
    // read as signed, as the kernel stores it.
    ASSERT_EQ(static_cast<int16_t>(static_cast<uint16_t>(sum)), rows[y]) << y;
  }
}

TEST(ProjectObject, BoxOfABrightBlock) {
  std::vector<uint16_t> img(100, 0);
  for (int y = 2; y <= 4; ++y)
    for (int x = 4; x <= 6; ++x) img[y * 10 + x] = static_cast<uint16_t>(50 + x + y);
  int16_t columns[10], rows[10];
  tagMINMAXRECT box = {};
  const int sum = IMGO_ProjectObject(img.data(), 10, 10, &box, columns, rows);
  EXPECT_EQ(4, box.minX);
  EXPECT_EQ(2, box.minY);
  EXPECT_EQ(6, box.maxX);
  EXPECT_EQ(4, box.maxY);
  // The nine samples run from 56 to 60: 450 + 45 + 27 = 522. The box limits above are inclusive.
  EXPECT_EQ(9 * 50 + 3 * (4 + 5 + 6) + 3 * (2 + 3 + 4), sum);
}

TEST(ProjectObject, AllZeroImageKeepsTheWholeImage) {
  const std::vector<uint16_t> img(6 * 4, 0);
  int16_t columns[6], rows[4];
  // The box starts as all zeros, so the maxima 5 and 3 can only come from the call. Unequal sides
  // would also reveal swapped axes.
  tagMINMAXRECT box = {};
  EXPECT_EQ(0, IMGO_ProjectObject(img.data(), 6, 4, &box, columns, rows));
  EXPECT_EQ(0, box.minX);
  EXPECT_EQ(0, box.minY);
  EXPECT_EQ(5, box.maxX);
  EXPECT_EQ(3, box.maxY);
}

// Histograms

TEST(Histograms, ShiftsOfWholeImageAndRectangle) {
  // 3 x 2 image; the rectangle is its right column (samples 13 and 40).
  const std::vector<uint16_t> img = {5, 9, 13, 20, 30, 40};
  const tagMINMAXRECT32S roi = {2, 0, 2, 1};
  struct Case {
    // With shift 2, sample 13 falls in bin 13 >> 2 = 3. With -2 the whole-image form leaves
    // samples unshifted, while the rectangle form gives 13 << 2 = 52. A shift of 34 acts as 34 mod
    // 32 = 2.
    int shift;
    std::vector<int> imageBins;  // one count each
    std::vector<int> rectBins;
  } cases[] = {
      {0, {5, 9, 13, 20, 30, 40}, {13, 40}},
      {2, {1, 2, 3, 5, 7, 10}, {3, 10}},
      {-2, {5, 9, 13, 20, 30, 40}, {52, 160}},  // the rectangle form shifts left
      {34, {1, 2, 3, 5, 7, 10}, {3, 10}},       // shift amounts modulo 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    // The highest bin used is 160, so 200 bins hold every case. Comparing complete vectors also
    // catches counts that land in a wrong bin.
    std::vector<int> whole(200, 0), rect(200, 0);
    IMGO_CalcImgHistY16(img.data(), 3, 2, c.shift, whole.data());
    IMGO_CalcImgHistInRectY16(img.data(), 3, 2, &roi, c.shift, rect.data());
    std::vector<int> expectedWhole(200, 0), expectedRect(200, 0);
    for (int bin : c.imageBins) ++expectedWhole[bin];
    for (int bin : c.rectBins) ++expectedRect[bin];
    EXPECT_EQ(expectedWhole, whole);
    EXPECT_EQ(expectedRect, rect);
  }
}

TEST(Histograms, CountsAddToTheCallersHistogram) {
  const std::vector<uint16_t> img = {7, 7};
  std::vector<int> hist(8, 0);
  // The kernel does not clear the bins: 5 + 2 = 7. A caller who wants a fresh histogram must zero
  // it first.
  hist[7] = 5;
  IMGO_CalcImgHistY16(img.data(), 2, 1, 0, hist.data());
  EXPECT_EQ(7, hist[7]);
}

// Gradient image

// Direct Sobel L1 with the noise floor and the top limit.
std::vector<uint16_t> BruteForceGradient(const std::vector<uint16_t>& img, int width, int height) {
  // The outermost rows and columns have no full 3 x 3 neighbourhood and keep this 0.
  std::vector<uint16_t> grad(img.size(), 0);
  auto p = [&](int x, int y) { return static_cast<int>(img[static_cast<size_t>(y) * width + x]); };
  for (int y = 1; y + 1 < height; ++y) {
    for (int x = 1; x + 1 < width; ++x) {
      const int gx =
          (p(x + 1, y - 1) + 2 * p(x + 1, y) + p(x + 1, y + 1)) - (p(x - 1, y - 1) + 2 * p(x - 1, y) + p(x - 1, y + 1));
      const int gy =
          (p(x - 1, y - 1) + 2 * p(x, y - 1) + p(x + 1, y - 1)) - (p(x - 1, y + 1) + 2 * p(x, y + 1) + p(x + 1, y + 1));
      const int g = std::abs(gx) + std::abs(gy);
      // Sums below 30 become 0 and 30 itself stays. The cap comes before the cast, since a sum
      // such as 4 * 65535 = 262140 would otherwise wrap in 16 bits.
      grad[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(g < 30 ? 0 : std::min(g, 65534));
    }
  }
  return grad;
}

TEST(GradImg, NoiseFloorAndTopLimitAtTheCentreOfThreeByThree) {
  // A step of h between columns 0 and 1 gives 4 h; a column (a, b, a) next to
  // a zero column gives 2 a + 2 b.
  struct Case {
    const char* name;
    std::vector<uint16_t> img;
    uint16_t centre;
  } cases[] = {
      {"step 10", {0, 10, 10, 0, 10, 10, 0, 10, 10}, 40},
      {"step 5 is below 30", {0, 5, 5, 0, 5, 5, 0, 5, 5}, 0},
      {"exactly 30 is kept", {0, 0, 10, 0, 0, 5, 0, 0, 10}, 30},
      {"28 is dropped", {0, 0, 10, 0, 0, 4, 0, 0, 10}, 0},
      {"limited to 65534", {0, 65535, 65535, 0, 65535, 65535, 0, 65535, 65535}, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both kernels must share one signature, or the list's element type cannot be deduced.
    for (auto gradient : {IMGO_CalcGradImg, IMGO_CalcGradImgScalar}) {
      // The non-zero fill proves that the eight border samples are written as 0 and not skipped.
      std::vector<uint16_t> grad(9, 0xBEEF);
      gradient(c.img.data(), 3, 3, grad.data());
      std::vector<uint16_t> expected(9, 0);
      expected[4] = c.centre;
      EXPECT_EQ(expected, grad);
    }
  }
}

TEST(GradImg, FewerThanThreeRowsGiveAClearedImage) {
  const std::vector<uint16_t> img = RandomSamples(10 * 2, 3);
  std::vector<uint16_t> grad(20, 0xBEEF);
  IMGO_CalcGradImg(img.data(), 10, 2, grad.data());
  EXPECT_EQ(std::vector<uint16_t>(20, 0), grad);
}

TEST(GradImg, VectorPathEqualsScalarReferenceForEveryTail) {
  std::vector<int> widths;
  // Consecutive small widths leave many different remainders after the vector loop, and include 1
  // and 2, where no inner sample exists.
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  for (int w : {1023, 1024, 1025, 1026, 1027, 1033, 2050, 2051}) widths.push_back(w);
  for (int width : widths) {
    for (int height : {3, 4}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      // Low values so that the noise floor cuts some outputs and not others.
      const std::vector<uint16_t> img = RandomSamples(static_cast<size_t>(width) * height, width + height, 12);
      std::vector<uint16_t> fast(img.size()), slow(img.size());
      IMGO_CalcGradImg(img.data(), width, height, fast.data());
      IMGO_CalcGradImgScalar(img.data(), width, height, slow.data());
      ASSERT_EQ(slow, fast);
    }
  }
}

TEST(GradImg, ImagesWiderThan2000MatchTheDirectSobel) {
  const int width = 4500, height = 5;
  const std::vector<uint16_t> img = RandomSamples(static_cast<size_t>(width) * height, 29);
  std::vector<uint16_t> grad(img.size());
  IMGO_CalcGradImg(img.data(), width, height, grad.data());
  // The reference here is the direct formula and not the scalar kernel, so an error shared by both
  // kernels would still show.
  EXPECT_EQ(BruteForceGradient(img, width, height), grad);
}

// Integral images, box sums, variance and mean filter

TEST(Integral, BoxSumsMatchDirectSums) {
  const int width = 7, height = 5;
  const std::vector<uint16_t> img = RandomSamples(width * height, 31);
  // The table has an extra leading row and column, which must be zero for boxes touching the top
  // or left edge. The fill of -1 shows whether they get written.
  std::vector<int> integral((width + 1) * (height + 1), -1);
  const tagSize32S integralSize = {width + 1, height + 1, 0};
  IMGO_CalcIntegralImg(img.data(), {width, height, 0}, integral.data(), integralSize);
  // These four loops visit every inclusive rectangle: 28 column ranges times 15 row ranges, 420 in
  // all.
  for (int y0 = 0; y0 < height; ++y0)
    for (int x0 = 0; x0 < width; ++x0)
      for (int y1 = y0; y1 < height; ++y1)
        for (int x1 = x0; x1 < width; ++x1) {
          int64_t sum = 0;
          for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) sum += img[y * width + x];
          ASSERT_EQ(sum, IMGO_CalcIntegralInMMRect(integral.data(), integralSize, {x0, y0, x1, y1}));
        }
}

TEST(Integral, SmallBoxesStayExactWhenTheTotalPassesTwoToThe31) {
  const int width = 300, height = 200;  // 60000 x 65535 > 2^31
  const std::vector<uint16_t> img(width * height, 65535);
  std::vector<int> integral((width + 1) * (height + 1));
  const tagSize32S integralSize = {width + 1, height + 1, 0};
  IMGO_CalcIntegralImg(img.data(), {width, height, 0}, integral.data(), integralSize);
  // The full sum is 3932100000, too large for an int, so entries near this corner wrap. A box sum
  // combines four entries and the wraps cancel modulo 2^32, leaving 262140 exact as long as the
  // box's own sum fits.
  EXPECT_EQ(4 * 65535, IMGO_CalcIntegralInMMRect(integral.data(), integralSize, {298, 198, 299, 199}));
}

TEST(Integral, MismatchedIntegralSizeWritesNothing) {
  const std::vector<uint16_t> img(6, 1);
  std::vector<int> integral(20, -1);
  // A 3 x 2 image needs a 4 x 3 table. The width 3 given here is one short, so the call must leave
  // the buffer alone.
  IMGO_CalcIntegralImg(img.data(), {3, 2, 0}, integral.data(), {3, 3, 0});
  EXPECT_EQ(std::vector<int>(20, -1), integral);
}

class SquaredIntegral : public testing::Test {
 protected:
  // Call this before any kernel that reads the tables. It resizes both for the given image and
  // fills them with values that would stand out if an entry were left unwritten.
  void build(const std::vector<uint16_t>& img, int w, int h) {
    width = w;
    integral.assign((w + 1) * (h + 1), 77u);
    squares.assign((w + 1) * (h + 1), -1.0);
    IMGO_CalcSqSumImg(img.data(), {w, h, 0}, integral.data(), squares.data());
  }
  int width = 0;
  std::vector<unsigned> integral;
  std::vector<double> squares;
};

TEST_F(SquaredIntegral, VarianceUsesTheInnerSamplesOfTheRectangle) {
  // Rect (1, 1, 3, 3) reads rows 2..3, columns 2..3: samples 1, 2, 3, 4,
  // variance 30 / 4 - 2.5^2 = 1.25.
  std::vector<uint16_t> img(5 * 5, 60000);
  img[2 * 5 + 2] = 1;
  img[2 * 5 + 3] = 2;
  img[3 * 5 + 2] = 3;
  img[3 * 5 + 3] = 4;
  build(img, 5, 5);
  // The size passed is that of the tables, 6 x 6, and not of the 5 x 5 image. All values involved
  // are exact in binary, which allows an exact comparison.
  EXPECT_EQ(1.25, IMGO_GetVar(integral.data(), squares.data(), {6, 6, 0}, {1, 1, 3, 3}));
  // A rectangle starting at negative coordinates yields 0.
  EXPECT_EQ(0.0, IMGO_GetVar(integral.data(), squares.data(), {6, 6, 0}, {-1, -1, 3, 3}));
}

TEST_F(SquaredIntegral, EntriesMatchDirectSums) {
  const std::vector<uint16_t> img = RandomSamples(4 * 3, 37);
  build(img, 4, 3);
  // Entry (x, y) covers the samples strictly above row y and left of column x, so row 0 and column
  // 0 are zero. Squares total at most 12 * 65535^2, well within what a double holds exactly.
  for (int y = 0; y <= 3; ++y) {
    for (int x = 0; x <= 4; ++x) {
      unsigned sum = 0;
      double sq = 0.0;
      for (int r = 0; r < y; ++r)
        for (int c = 0; c < x; ++c) {
          sum += img[r * 4 + c];
          sq += static_cast<double>(img[r * 4 + c]) * img[r * 4 + c];
        }
      EXPECT_EQ(sum, integral[y * 5 + x]);
      EXPECT_EQ(sq, squares[y * 5 + x]);
    }
  }
}

TEST_F(SquaredIntegral, MeanFilterChangesOnlyTheInnerSamples) {
  const std::vector<uint16_t> img = {1, 2, 3, 4, 5, 6, 7, 8, 10};  // sum 46, mean 5.11
  build(img, 3, 3);
  std::vector<uint16_t> out(9);
  IMGO_MeanFilter(img.data(), 3, 3, integral.data(), 1, out.data());
  std::vector<uint16_t> expected = img;
  expected[4] = 5;
  EXPECT_EQ(expected, out);
  // A window as wide as the image leaves the copy.
  IMGO_MeanFilter(img.data(), 3, 3, integral.data(), 2, out.data());
  EXPECT_EQ(img, out);
}

TEST_F(SquaredIntegral, MeanFilterMatchesDirectBoxMeans) {
  const int w = 8, h = 7, radius = 2;
  const std::vector<uint16_t> img = RandomSamples(w * h, 41);
  build(img, w, h);
  std::vector<uint16_t> out(w * h);
  IMGO_MeanFilter(img.data(), w, h, integral.data(), radius, out.data());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // For 8 x 7 and radius 2 the inner samples are columns 2..5 and rows 2..4. The others lack a
      // full window and keep their input value.
      const bool inner = y >= radius && y < h - radius && x >= radius && x < w - radius;
      int expected = img[y * w + x];
      if (inner) {
        int sum = 0;
        for (int dy = -radius; dy <= radius; ++dy)
          for (int dx = -radius; dx <= radius; ++dx) sum += img[(y + dy) * w + x + dx];
        // The window holds (2 * 2 + 1)^2 = 25 samples, and the division truncates.
        expected = sum / 25;
      }
      ASSERT_EQ(expected, out[y * w + x]) << x << "," << y;
    }
  }
}

// Plain sums and small helpers

TEST(MeanSquared, SumsAndEmptyInput) {
  const std::vector<uint16_t> data = {1, 2, 3, 4};
  float mean = 0, sum = 0;
  double squares = 0;
  IMGO_CalculateMeanSquared(data.data(), 4, &mean, &sum, &squares);
  EXPECT_EQ(2.5f, mean);
  EXPECT_EQ(10.0f, sum);
  EXPECT_EQ(30.0, squares);

  // With a count of 0 the mean is not a number, which never equals itself, hence the isnan check.
  // The sums must be overwritten with 0, as they still hold 10 and 30.
  IMGO_CalculateMeanSquared(data.data(), 0, &mean, &sum, &squares);
  EXPECT_TRUE(std::isnan(mean));
  EXPECT_EQ(0.0f, sum);
  EXPECT_EQ(0.0, squares);
}

TEST(MeanSquared, SumOfSquaresIsNarrowedToFloat) {
  const std::vector<uint16_t> data = {65535, 1};  // 4294836226 has no exact float
  float mean = 0, sum = 0;
  double squares = 0;
  IMGO_CalculateMeanSquared(data.data(), 2, &mean, &sum, &squares);
  // Floats of this size lie 256 apart, so 4294836226 becomes 4294836224 although the output is a
  // double.
  EXPECT_EQ(static_cast<double>(static_cast<float>(4294836226.0)), squares);
}

TEST(MinMaxOfFour, AnyPosition) {
  // The rows put the extremes in different positions, and include a negative value and a four-way
  // tie.
  const int cases[][4] = {{1, 2, 3, 4}, {4, 3, 2, 1}, {3, -7, 9, 0}, {5, 5, 5, 5}};
  const int mins[] = {1, 1, -7, 5};
  const int maxs[] = {4, 4, 9, 5};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(mins[k], FindMinOfFour(cases[k]));
    EXPECT_EQ(maxs[k], FindMaxOfFour(cases[k]));
  }
}

TEST(AngleVectors, DegreesAndTheShortVectorGuard) {
  // Squared length of (9.99999975e-05, 2.10734257e-08) rounds to exactly the
  // float nearest 1e-8, which is not below the guard; without the small pitch
  // it is one step below.
  struct Case {
    const char* name;
    // The third component takes no part: with it, "opposite" would have the dot product -3 + 45 =
    // 42 and not give 180. Likewise the "zero vector" counts as zero despite its third value of 1.
    tagAngle32F a, b;
    float expected;
    float tolerance;
  } cases[] = {
      {"right angle", {1, 0, 0}, {0, 2, 0}, 90.0f, 1e-5f},
      {"opposite", {1, 0, 5}, {-3, 0, 9}, 180.0f, 1e-4f},
      {"zero vector", {0, 0, 1}, {0, 2, 0}, 0.0f, 0.0f},
      {"at the guard", {9.99999975e-05f, 2.10734257e-08f, 0}, {0, 1, 0}, 89.98793f, 1e-3f},
      {"below the guard", {9.99999975e-05f, 0, 0}, {0, 1, 0}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.expected, getAngleVectors(c.a, c.b), c.tolerance);
  }
}

TEST(AngleVectors, ParallelVectorsWhoseCosineRoundsPastOneGiveZero) {
  const float k = 14.6841211f;
  const tagAngle32F a = {-39.5334854f, 99.8081055f, 0};
  const tagAngle32F b = {k * a.azimuth, k * a.pitch, 0};
  // Rounding can push the cosine of parallel vectors just above 1, where acos returns NaN. The
  // exact 0 requires the cosine to be limited first.
  EXPECT_EQ(0.0f, getAngleVectors(a, b));
}

// Intensity centroid

class Centroid : public testing::Test {
 protected:
  static constexpr int kWidth = 10;
  static constexpr int kHeight = 8;

  void setBox(float cx, float cy, float w, float h) {
    status.centerX = cx;
    status.centerY = cy;
    status.width = w;
    status.height = h;
  }
  // The frame only points at the caller's samples, so they must outlive it. The format tells the
  // kernel whether those bytes are 8-bit or 16-bit samples.
  _qv_video_frame_s frameOf(const void* data, int32_t format) const {
    _qv_video_frame_s f = {};
    f.width = kWidth;
    f.height = kHeight;
    f.pixelFormat = format;
    f.data0 = static_cast<const uint8_t*>(data);
    return f;
  }
  // The same struct carries the box in and the centroid out.
  tagObjectStatus status = {};
};

TEST_F(Centroid, BrightSamplesAboveTheThresholdIn16BitFrames) {
  std::vector<uint16_t> img(kWidth * kHeight, 50);  // at the threshold: not counted
  img[2 * kWidth + 2] = 100;
  img[2 * kWidth + 6] = 300;
  img[2 * kWidth + 7] = 5000;  // column 7 lies outside columns 1..6
  // Centre 4 and width 6 span 4 - 3 = 1 up to but not including 7, so the bright sample in column
  // 7 must not pull the centroid.
  setBox(4.0f, 3.0f, 6.0f, 4.0f);
  calculateCentroid(frameOf(img.data(), PIXEL_FMT_Y16), &status, 50.0f);
  EXPECT_EQ(5.0f, status.centroidX);  // (100 x 2 + 300 x 6) / 400
  EXPECT_EQ(2.0f, status.centroidY);
}

TEST_F(Centroid, DarkPixelsIn8BitFrames) {
  std::vector<uint8_t> img(kWidth * kHeight, 200);
  img[3 * kWidth + 5] = 0;    // weight 255
  img[5 * kWidth + 5] = 126;  // weight 129
  // Dark pixels weigh 255 minus their value and count only above 128, so 126 is the brightest that
  // counts. The background of 200 weighs 55 and drops out.
  img[1 * kWidth + 5] = 127;  // weight 128: not counted
  setBox(5.0f, 4.0f, 8.0f, 8.0f);
  // The huge threshold has no effect on 8-bit frames; if it applied, nothing would count.
  calculateCentroid(frameOf(img.data(), PIXEL_FMT_Y8), &status, 1e9f);
  EXPECT_FLOAT_EQ(5.0f, status.centroidX);
  EXPECT_FLOAT_EQ(static_cast<float>((255.0 * 3 + 129.0 * 5) / 384.0), status.centroidY);
}

TEST_F(Centroid, NothingCountingGivesMinusOne) {
  const std::vector<uint8_t> white(kWidth * kHeight, 255);
  struct Case {
    const char* name;
    float cx, cy, w, h;
  } cases[] = {{"all weights 0", 5, 4, 6, 6}, {"empty row range", 5, 4, 6, 0}, {"box off the frame", 50, 40, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setBox(c.cx, c.cy, c.w, c.h);
    // Presetting 7 shows that -1 is really stored when the total weight is zero, and that no old
    // centroid survives.
    status.centroidX = status.centroidY = 7.0f;
    calculateCentroid(frameOf(white.data(), PIXEL_FMT_Y8), &status, 0.0f);
    EXPECT_EQ(-1.0f, status.centroidX);
    EXPECT_EQ(-1.0f, status.centroidY);
  }
}

}  // namespace
