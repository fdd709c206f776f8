// The search's shortcuts give what the general path gives: the exact integer
// correlation, and whole-pixel copies in place of unturned warps.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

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
      const int th = 1 + (tw * 7 + extra) % 15;
      const cv::Mat templ = RandomImage(th, tw, rng);
      const cv::Mat image = RandomImage(th + extra % 7, tw + extra, rng);
      cv::Mat vec, ref;
      CrossCorrelateExact8u(image, templ, vec);
      CrossCorrelateExact8uScalar(image, templ, ref);
      ASSERT_EQ(vec.size(), ref.size());
      EXPECT_EQ(cv::norm(vec, ref, cv::NORM_INF), 0.0) << tw << "x" << th << " in " << image.size();
    }
  }
}

TEST(ExactCorrelation, AgreesWithTheLibraryCorrelationUpToFloatRounding) {
  cv::RNG rng(3);
  for (const cv::Size t : {cv::Size(16, 16), cv::Size(13, 8), cv::Size(9, 8), cv::Size(16, 15)}) {
    const cv::Mat templ = RandomImage(t.height, t.width, rng);
    const cv::Mat image = RandomImage(90, 110, rng);
    cv::Mat ours, library;
    CrossCorrelateExact8u(image, templ, ours);
    cv::matchTemplate(image, templ, library, cv::TM_CCORR);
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
  double area = 256;
  LearnPattern(data, templ, area);
  cv::Mat image = RandomImage(100, 120, rng);
  cv::GaussianBlur(image, image, cv::Size(5, 5), 0);
  cv::Mat ours, library;
  CrossCorrelateExact8u(image, templ, ours);
  CCOEFF_Denominator(image, &data, ours, 0);
  MatchTemplate(image, &data, library, 0, false);
  EXPECT_LT(cv::norm(ours, library, cv::NORM_INF), 1e-4);
}

TEST(CopyShifted, EqualsTheUnturnedWarpForWholePixelShifts) {
  cv::RNG rng(9);
  const cv::Mat image = RandomImage(40, 50, rng);
  const cv::Point origins[] = {{0, 0}, {5, 7}, {-3, -3}, {-30, 4}, {45, 35}, {60, 10}, {-100, -100}, {20, -9}};
  for (const cv::Point origin : origins) {
    const cv::Size size(22, 18);
    cv::Mat copy, warped;
    CopyShifted(image, origin, size, copy);
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, -origin.x, 0, 1, -origin.y);
    cv::warpAffine(image, warped, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    EXPECT_EQ(cv::norm(copy, warped, cv::NORM_INF), 0.0) << origin;
  }
}

TEST(CopyShifted, RotatedRoiAtAngleZeroMatchesTheWarp) {
  cv::RNG rng(10);
  cv::Mat image = RandomImage(60, 70, rng);
  for (const cv::Point2f topLeft : {cv::Point2f(10, 12), cv::Point2f(-2, 30), cv::Point2f(55, 50), cv::Point2f(3.5f, 4)}) {
    cv::Mat roi;
    GetRotatedROI(image, cv::Size(16, 12), topLeft, 0.0, roi);
    // The general path: warp by the matrix built as the search builds it.
    const cv::Point2f center((image.cols - 1) / 2.f, (image.rows - 1) / 2.f);
    const cv::Point2f turned = ptRotatePt2f(topLeft, center, 0.0);
    cv::Mat m = cv::getRotationMatrix2D(center, 0.0, 1.0);
    m.at<double>(0, 2) -= turned.x - 3;
    m.at<double>(1, 2) -= turned.y - 3;
    cv::Mat warped;
    cv::warpAffine(image, warped, m, cv::Size(22, 18), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    EXPECT_EQ(cv::norm(roi, warped, cv::NORM_INF), 0.0) << topLeft;
  }
}

TEST(RowCorrelation, VectorFormEqualsScalarReferenceForEveryTail) {
  cv::RNG rng(21);
  // Template widths 1..50 take every remainder of 16; result widths 1..9 every
  // size of the last group of four placements.
  for (int tw = 1; tw <= 50; ++tw) {
    const int resultCols = 1 + tw % 9;
    const int th = 1 + (tw * 5) % 11;
    const cv::Mat templ = RandomImage(th, tw, rng);
    const cv::Mat image = RandomImage(th + 6, tw + resultCols - 1, rng);
    cv::Mat vec, ref;
    CrossCorrelate8u(image, templ, vec);
    CrossCorrelate8uScalar(image, templ, ref);
    ASSERT_EQ(vec.size(), ref.size());
    EXPECT_EQ(cv::norm(vec, ref, cv::NORM_INF), 0.0) << tw << "x" << th;
  }
}

TEST(RowCorrelation, LongRowsAddRowSumsInRowOrder) {
  // 64 x 64 sums pass 2^24, where float rounding of the running cell shows:
  // both forms must round the same way.
  cv::RNG rng(22);
  const cv::Mat templ = RandomImage(64, 64, rng);
  const cv::Mat image = RandomImage(70, 70, rng);
  cv::Mat vec, ref;
  CrossCorrelate8u(image, templ, vec);
  CrossCorrelate8uScalar(image, templ, ref);
  EXPECT_EQ(cv::norm(vec, ref, cv::NORM_INF), 0.0);
}
