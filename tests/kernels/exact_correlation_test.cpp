// The exact integer correlation kernel: its vector form against the scalar
// reference on every shape, and both against the library's correlation.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::RandomImage;

TEST(ExactCorrelation, VectorFormEqualsScalarReferenceForEveryShape) {
  cv::RNG rng(12);
  // Template widths 1..17 cover odd and even column pairs; image widths make
  // the last block of placements end at every offset.
  for (int tw = 1; tw <= 17; ++tw) {
    for (int extra = 0; extra < 20; extra += 3) {
      // Heights stay within 1 to 15: width 17 with extra 3 gives 1 + 122 % 15 = 3.
      const int th = 1 + (tw * 7 + extra) % 15;
      const cv::Mat templ = RandomImage(th, tw, rng);
      // extra % 7 takes each value from 0 to 6 once, so every width is tried with 1 to 7 rows of
      // placements.
      const cv::Mat image = RandomImage(th + extra % 7, tw + extra, rng);
      cv::Mat vec, ref;
      CrossCorrelateExact8u(image, templ, vec);
      CrossCorrelateExact8uScalar(image, templ, ref);
      // Fatal, since the norm below needs maps of equal size.
      ASSERT_EQ(vec.size(), ref.size());
      EXPECT_EQ(cv::norm(vec, ref, cv::NORM_INF), 0.0) << tw << "x" << th << " in " << image.size();
    }
  }
}

TEST(ExactCorrelation, AgreesWithTheLibraryCorrelationUpToFloatRounding) {
  cv::RNG rng(3);
  // No template has more than 256 pixels, so a sum is at most 256 * 65025 = 16,646,400, below
  // 2^24, and float holds it exactly.
  for (const cv::Size t : {cv::Size(16, 16), cv::Size(13, 8), cv::Size(9, 8), cv::Size(16, 15)}) {
    // cv::Size is width first, RandomImage takes rows first.
    const cv::Mat templ = RandomImage(t.height, t.width, rng);
    const cv::Mat image = RandomImage(90, 110, rng);
    cv::Mat ours, library;
    CrossCorrelateExact8u(image, templ, ours);
    cv::matchTemplate(image, templ, library, cv::TM_CCORR);
    // The 1 added keeps the divisor from zero where the library's sum is zero.
    cv::Mat relative = cv::abs(ours - library) / (library + 1);
    double worst;
    cv::minMaxLoc(relative, nullptr, &worst);
    EXPECT_LT(worst, 1e-5) << t;
  }
}

TEST(ExactCorrelation, CoefficientsAgreeWithTheLibraryPath) {
  cv::RNG rng(5);
  cv::Mat templ = RandomImage(16, 16, rng);
  cv::GaussianBlur(templ, templ, cv::Size(3, 3), 0);
  s_TemplData data;
  // The template's pixel count, 16 * 16.
  double area = 256;
  // Must come first: both paths below read the learned data.
  LearnPattern(data, templ, area);
  cv::Mat image = RandomImage(100, 120, rng);
  cv::GaussianBlur(image, image, cv::Size(5, 5), 0);
  cv::Mat ours, library;
  CrossCorrelateExact8u(image, templ, ours);
  // Turns the raw sums in ours into coefficients in place, so they can be compared with
  // MatchTemplate's result.
  CCOEFF_Denominator(image, &data, ours, 0);
  MatchTemplate(image, &data, library, 0, false);
  // An absolute tolerance suits normalised coefficients, unlike the raw sums above, which need a
  // relative one.
  EXPECT_LT(cv::norm(ours, library, cv::NORM_INF), 1e-4);
}
