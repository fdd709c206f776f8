// Normalised correlation: coefficients against a double-precision Pearson
// reference on both raw-correlation paths, the exact cases (copies, flat
// windows, flat templates) and the clamp of rounding overshoot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::RandomImage;

namespace {

s_TemplData LearnAll(cv::Mat templ) {
  s_TemplData data;
  double bound = 1e9;  // a single level
  LearnPattern(data, templ, bound);
  return data;
}

// Pearson coefficient of the template and the window at (x, y), in double;
// a flat window gives 0. The textured images of these cases keep every
// window's variance far above the limit below which the library calls a
// window flat, so the reference needs no limit of its own.
double Pearson(const cv::Mat& image, const cv::Mat& templ, int x, int y) {
  const double n = static_cast<double>(templ.total());
  double st = 0, si = 0, stt = 0, sii = 0, sti = 0;
  for (int r = 0; r < templ.rows; ++r) {
    for (int c = 0; c < templ.cols; ++c) {
      const double t = templ.at<uint8_t>(r, c), i = image.at<uint8_t>(y + r, x + c);
      st += t, si += i, stt += t * t, sii += i * i, sti += t * i;
    }
  }
  const double windowVariance = sii - si * si / n;
  if (windowVariance <= 0.0) return 0.0;
  return (sti - st * si / n) / std::sqrt(windowVariance * (stt - st * st / n));
}

}  // namespace

TEST(MatchTemplate, EqualsThePearsonCoefficientOnBothKernels) {
  struct Case {
    cv::Size templ, image;
  } cases[] = {
      {{5, 1}, {30, 9}},   {{1, 6}, {11, 25}},   {{3, 3}, {20, 17}},  {{7, 4}, {33, 21}},   {{16, 16}, {48, 40}},
      {{13, 8}, {40, 31}}, {{17, 16}, {50, 30}}, {{31, 9}, {45, 27}}, {{40, 40}, {60, 55}}, {{64, 48}, {80, 70}},
  };
  cv::RNG rng(17);
  for (const Case& c : cases) {
    // A blurred image with a noisy copy of one of its windows as template,
    // so that the coefficients span the whole range.
    cv::Mat image = RandomImage(c.image.height, c.image.width, rng);
    cv::GaussianBlur(image, image, cv::Size(3, 3), 0);
    const int ox = rng.uniform(0, c.image.width - c.templ.width + 1);
    const int oy = rng.uniform(0, c.image.height - c.templ.height + 1);
    cv::Mat templ = image(cv::Rect(ox, oy, c.templ.width, c.templ.height)).clone();
    cv::Mat noise(templ.size(), CV_8SC1);
    rng.fill(noise, cv::RNG::UNIFORM, -12, 13);
    cv::add(templ, noise, templ, cv::noArray(), CV_8U);
    s_TemplData data = LearnAll(templ);

    for (const bool vectorKernel : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.templ << " in " << c.image << (vectorKernel ? " vector" : " library"));
      cv::Mat result;
      MatchTemplate(image, &data, result, 0, vectorKernel);
      ASSERT_EQ(result.type(), CV_32FC1);
      ASSERT_EQ(result.size(), cv::Size(c.image.width - c.templ.width + 1, c.image.height - c.templ.height + 1));
      double worst = 0;
      for (int y = 0; y < result.rows; ++y) {
        for (int x = 0; x < result.cols; ++x) {
          const double ref = Pearson(image, templ, x, y);
          worst = std::max(worst, std::fabs(result.at<float>(y, x) - ref));
        }
      }
      EXPECT_LT(worst, 1e-4);  // coefficients lie in [-1, 1]
      EXPECT_GT(result.at<float>(oy, ox), 0.5f);
    }
  }
}

TEST(MatchTemplate, RefinementMapsHoldTheScalarPathsBytes) {
  // Seven by seven maps over windows of the template plus six, as the
  // refinement scores them, cell by cell against the scalar raw correlation
  // normalised by the scalar form from cv::integral's window sums.
  const cv::Size templates[] = {{8, 8}, {16, 16}, {15, 17}, {32, 32}, {33, 31}, {64, 64}};
  cv::RNG rng(19);
  CorrelationBuffers buffers;
  for (const cv::Size& size : templates) {
    SCOPED_TRACE(testing::Message() << size);
    cv::Mat image = RandomImage(size.height + 6, size.width + 6, rng);
    cv::GaussianBlur(image, image, cv::Size(3, 3), 0);
    s_TemplData data = LearnAll(image(cv::Rect(3, 2, size.width, size.height)).clone());
    cv::Mat scores, raw, sum, sqsum;
    MatchTemplate(image, &data, scores, 0, true, buffers);
    CrossCorrelate8uScalar(image, data.templPyramid[0], raw);
    cv::integral(image, sum, sqsum, CV_64F, CV_64F);
    const NormalisationTerms terms{data.templMean[0][0], data.invArea[0], data.templNorm[0]};
    ASSERT_EQ(scores.size(), cv::Size(7, 7));
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) {
        const auto window = [&](const cv::Mat& m) {
          return m.at<double>(y, x) - m.at<double>(y, x + size.width) - m.at<double>(y + size.height, x) +
                 m.at<double>(y + size.height, x + size.width);
        };
        const double s = window(sum), q = window(sqsum);
        float expected;
        NormaliseRowScalar(&raw.at<float>(y, x), &s, &q, terms, 1, &expected);
        EXPECT_EQ(std::memcmp(&scores.at<float>(y, x), &expected, sizeof(float)), 0) << x << ", " << y;
      }
    }
  }
}

TEST(MatchTemplate, ScaledCopiesScorePlusOrMinusOne) {
  cv::RNG rng(2);
  const cv::Mat image = RandomImage(40, 50, rng, 0, 101);
  const cv::Rect window(11, 7, 19, 14);
  struct Case {
    double alpha, beta, expected;
  } cases[] = {{2.0, 20.0, 1.0}, {1.0, 0.0, 1.0}, {0.5, 100.0, 1.0}, {-2.0, 230.0, -1.0}, {-1.0, 120.0, -1.0}};
  for (const Case& c : cases) {
    cv::Mat templ;
    image(window).convertTo(templ, CV_8U, c.alpha, c.beta);
    s_TemplData data = LearnAll(templ);
    for (const bool vectorKernel : {false, true}) {
      SCOPED_TRACE(testing::Message() << "T = " << c.alpha << " I + " << c.beta
                                      << (vectorKernel ? " vector" : " library"));
      cv::Mat result;
      MatchTemplate(const_cast<cv::Mat&>(image), &data, result, 0, vectorKernel);
      // 0.5 I + 100 rounds to whole grey levels: nearly, not exactly, a copy.
      EXPECT_NEAR(result.at<float>(window.y, window.x), c.expected, c.alpha == 0.5 ? 1e-3 : 1e-6);
      double lo, hi;
      cv::minMaxLoc(result, &lo, &hi);
      EXPECT_LE(hi, 1.0);
      EXPECT_GE(lo, -1.0);
    }
  }
}

TEST(MatchTemplate, UniformWindowsScoreZeroAndFlatTemplatesOne) {
  cv::RNG rng(8);
  cv::Mat image = RandomImage(30, 40, rng);
  image(cv::Rect(0, 0, 20, 15)).setTo(90);  // placements (0..10, 0..7) see only this
  const cv::Mat templ = RandomImage(8, 10, rng);
  s_TemplData textured = LearnAll(templ);
  s_TemplData flat = LearnAll(cv::Mat(8, 10, CV_8UC1, cv::Scalar(200)));
  for (const bool vectorKernel : {false, true}) {
    SCOPED_TRACE(vectorKernel ? "vector" : "library");
    cv::Mat result;
    MatchTemplate(image, &textured, result, 0, vectorKernel);
    EXPECT_EQ(cv::countNonZero(result(cv::Rect(0, 0, 11, 8))), 0);
    MatchTemplate(image, &flat, result, 0, vectorKernel);
    ASSERT_EQ(result.size(), cv::Size(31, 23));
    EXPECT_EQ(cv::norm(result, cv::Mat(result.size(), CV_32FC1, cv::Scalar(1.f)), cv::NORM_INF), 0.0);
  }
}

TEST(MatchTemplate, TemplateOfTheImageSizeGivesOneCell) {
  cv::RNG rng(31);
  cv::Mat image = RandomImage(12, 21, rng);
  const cv::Mat templ = RandomImage(12, 21, rng);
  s_TemplData data = LearnAll(templ);
  for (const bool vectorKernel : {false, true}) {
    cv::Mat result;
    MatchTemplate(image, &data, result, 0, vectorKernel);
    ASSERT_EQ(result.size(), cv::Size(1, 1));
    EXPECT_NEAR(result.at<float>(0, 0), Pearson(image, templ, 0, 0), 1e-5);
  }
}

TEST(MatchTemplate, UsesTheRequestedPyramidLevel) {
  cv::RNG rng(5);
  cv::Mat templ = RandomImage(40, 36, rng);
  cv::GaussianBlur(templ, templ, cv::Size(5, 5), 0);
  s_TemplData data;
  double bound = 256;
  LearnPattern(data, templ, bound);
  ASSERT_EQ(data.templPyramid.size(), 3u);
  cv::Mat image = RandomImage(30, 28, rng);
  cv::GaussianBlur(image, image, cv::Size(3, 3), 0);
  for (int level = 1; level < 3; ++level) {
    SCOPED_TRACE(level);
    const cv::Mat& t = data.templPyramid[level];
    cv::Mat result;
    MatchTemplate(image, &data, result, level, true);
    ASSERT_EQ(result.size(), cv::Size(image.cols - t.cols + 1, image.rows - t.rows + 1));
    for (int y = 0; y < result.rows; y += 3)
      for (int x = 0; x < result.cols; x += 3) EXPECT_NEAR(result.at<float>(y, x), Pearson(image, t, x, y), 1e-4);
  }
}

TEST(CCOEFF_Denominator, OvershootPastOneIsClampedAndFarOvershootZeroed) {
  // Raw correlations planted so that num = factor * t, with num and t
  // worked out from the window's sums and the template's own statistics.
  cv::RNG rng(44);
  cv::Mat image = RandomImage(10, 10, rng);
  const cv::Mat templ = RandomImage(10, 10, rng);
  s_TemplData data = LearnAll(templ);
  double s = 0, q = 0, tSum = 0, tSquares = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const double i = image.at<uint8_t>(y, x), t = templ.at<uint8_t>(y, x);
      s += i, q += i * i, tSum += t, tSquares += t * t;
    }
  }
  const double tMean = tSum / 100;
  const double tNorm = std::sqrt(tSquares - tSum * tSum / 100);
  const double denominator = std::sqrt(q - s * s / 100) * tNorm;
  struct Case {
    double factor;
    float expected;
  } cases[] = {{0.5, 0.5f}, {-0.25, -0.25f}, {1.05, 1.f}, {-1.05, -1.f}, {1.2, 0.f}, {-1.2, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    cv::Mat result(1, 1, CV_32FC1, cv::Scalar(static_cast<float>(tMean * s + c.factor * denominator)));
    CCOEFF_Denominator(image, &data, result, 0);
    EXPECT_NEAR(result.at<float>(0, 0), c.expected, 1e-5);
  }
}

TEST(PlacementSums, EqualTheDifferencesOfOpenCVsIntegralImages) {
  // Templates from one pixel to the whole image, on continuous images and on
  // a view into a wider one, in one strip of placements and several, at and
  // past the area whose window sums 32-bit lanes hold (66051 pixels), at and
  // past the height whose column sums 16-bit lanes hold (257 rows), and at
  // and past the height that 32-bit column sums hold, where white columns
  // reach the largest square sums.
  constexpr int kTall = kPlacementSumsMaxHeight;
  struct Case {
    cv::Size templ, image;
    bool view;
    int lowest;  // pixels are drawn from lowest..255
  } cases[] = {
      {{1, 1}, {7, 5}, false, 0},
      {{3, 2}, {20, 17}, false, 200},
      {{16, 16}, {112, 112}, false, 0},
      {{32, 32}, {38, 38}, true, 0},
      {{5, 9}, {5, 9}, false, 200},
      {{1, 12}, {40, 12}, true, 0},
      {{64, 64}, {224, 230}, false, 0},
      {{33, 7}, {70, 70}, true, 200},
      {{3, 4}, {600, 9}, true, 0},
      {{40, 2}, {551, 5}, false, 0},
      {{257, 257}, {262, 259}, true, 255},
      {{258, 257}, {260, 258}, false, 255},
      {{17, 258}, {40, 261}, true, 255},
      {{1, kTall}, {3, kTall + 2}, true, 255},
      {{1, kTall + 1}, {3, kTall + 4}, false, 255},
  };
  cv::RNG rng(81);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.templ << " in " << c.image << (c.view ? " (view)" : ""));
    const cv::Mat whole = RandomImage(c.image.height, c.image.width + (c.view ? 9 : 0), rng, c.lowest, 256);
    const cv::Mat image = c.view ? whole(cv::Rect(4, 0, c.image.width, c.image.height)) : whole;
    cv::Mat sum, sqsum;
    cv::integral(image, sum, sqsum, CV_64F, CV_64F);
    const int rows = image.rows - c.templ.height + 1, cols = image.cols - c.templ.width + 1;
    std::vector<double> sums(static_cast<size_t>(rows) * cols), squares(sums.size());
    std::vector<uint32_t> columns(2 * (kPlacementStrip + c.templ.width - 1));
    PlacementSums(image, c.templ, sums.data(), squares.data(), columns.data());
    const int w = c.templ.width, h = c.templ.height;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) {
        const double s =
            sum.at<double>(y, x) - sum.at<double>(y, x + w) - sum.at<double>(y + h, x) + sum.at<double>(y + h, x + w);
        const double q = sqsum.at<double>(y, x) - sqsum.at<double>(y, x + w) - sqsum.at<double>(y + h, x) +
                         sqsum.at<double>(y + h, x + w);
        ASSERT_EQ(sums[static_cast<size_t>(y) * cols + x], s) << x << "," << y;
        ASSERT_EQ(squares[static_cast<size_t>(y) * cols + x], q) << x << "," << y;
      }
    }
  }
}
