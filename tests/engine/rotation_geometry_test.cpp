// Rotation geometry: the point turn and its sign, the size of turned search
// images, rotated windows and rectangles from three corners, and the
// whole-pixel copy that stands in for an unturned warp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "matching/correlation_kernels.h"
#include "matching/pattern_matching.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::RandomImage;

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST(PtRotatePt2f, QuarterTurnMovesARightPointAboveTheCentre) {
  const cv::Point2f p = ptRotatePt2f(cv::Point2f(10, 0), cv::Point2f(0, 0), kPi / 2);
  EXPECT_NEAR(p.x, 0.f, 1e-5);
  EXPECT_NEAR(p.y, -10.f, 1e-5);
  const cv::Point2f q = ptRotatePt2f(cv::Point2f(7, 5), cv::Point2f(4, 3), kPi);
  EXPECT_NEAR(q.x, 1.f, 1e-5);
  EXPECT_NEAR(q.y, 1.f, 1e-5);
}

TEST(PtRotatePt2f, AgreesWithTheWarpMatrixAndTurnsBack) {
  cv::RNG rng(3);
  for (int i = 0; i < 50; ++i) {
    const cv::Point2f point(rng.uniform(-50.f, 150.f), rng.uniform(-50.f, 150.f));
    const cv::Point2f center(rng.uniform(0.f, 100.f), rng.uniform(0.f, 100.f));
    const double degrees = rng.uniform(-360.0, 360.0);
    SCOPED_TRACE(testing::Message() << point << " about " << center << " by " << degrees);
    const cv::Mat m = cv::getRotationMatrix2D(center, degrees, 1.0);
    const double x = m.at<double>(0, 0) * point.x + m.at<double>(0, 1) * point.y + m.at<double>(0, 2);
    const double y = m.at<double>(1, 0) * point.x + m.at<double>(1, 1) * point.y + m.at<double>(1, 2);
    const cv::Point2f turned = ptRotatePt2f(point, center, degrees * kPi / 180);
    EXPECT_NEAR(turned.x, x, 1e-3);
    EXPECT_NEAR(turned.y, y, 1e-3);
    const cv::Point2f back = ptRotatePt2f(turned, center, -degrees * kPi / 180);
    EXPECT_NEAR(back.x, point.x, 1e-3);
    EXPECT_NEAR(back.y, point.y, 1e-3);
  }
}

TEST(GetBestRotationSize, SizesOfTurnedSearchImages) {
  struct Case {
    cv::Size image, templ;
    double angle;
    cv::Size expected;
    bool unknown;
  } cases[] = {
      {{100, 100}, {20, 20}, 30, {118, 118}, false},
      {{100, 100}, {20, 20}, -30, {118, 118}, false},
      {{100, 100}, {20, 20}, 45, {122, 122}, false},
      {{100, 60}, {40, 20}, 10, {102, 62}, false},
      {{100, 60}, {40, 20}, 135, {92, 72}, false},
      {{100, 60}, {40, 20}, 90, {60, 100}, false},
      {{100, 60}, {40, 20}, 270, {60, 100}, false},
      {{100, 60}, {40, 20}, -90, {60, 100}, false},  // 270 once 360 is added
      {{100, 60}, {40, 20}, 90 + 5e-8, {60, 100}, false},
      {{100, 60}, {40, 20}, 0, {100, 60}, false},
      {{100, 100}, {20, 20}, 180, {100, 100}, false},
      {{40, 40}, {38, 38}, 45, {55, 55}, false},  // narrowed size would not hold the template
      {{100, 100}, {20, 20}, 360, {100, 100}, true},
      // -400 becomes -40, outside every quarter: the margins turn negative,
      // 2 * ceil(49.5 (cos 40 + sin 40) + 20 sin 40 cos 40) = 2 * ceil(79.585).
      {{100, 100}, {20, 20}, -400, {160, 160}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.image << " " << c.templ << " at " << c.angle);
    testing::internal::CaptureStdout();
    const cv::Size size = GetBestRotationSize(c.image, c.templ, c.angle);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(size, c.expected);
    EXPECT_EQ(printed, c.unknown ? "Unkown\n" : "");
  }
}

TEST(GetRotatedROI, UnturnedWindowHoldsImagePixelsAndZeroesOutside) {
  cv::Mat image(30, 40, CV_8UC1);
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) image.at<uint8_t>(y, x) = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 250);
  const cv::Size templ(9, 6);
  // A window of the right size without the slack is replaced, then reused.
  cv::Mat roi(12, 15, CV_8UC1);
  for (const cv::Point corner :
       {cv::Point(10, 8), cv::Point(3, 3), cv::Point(0, 1), cv::Point(35, 27), cv::Point(-20, 5), cv::Point(39, 29)}) {
    SCOPED_TRACE(corner);
    GetRotatedROI(image, templ, cv::Point2f(corner), 0.0, roi);
    ASSERT_EQ(roi.size(), cv::Size(15, 12));
    ASSERT_EQ(roi.type(), CV_8UC1);
    EXPECT_GE(BytesPastLastRow(roi), static_cast<size_t>(kRowPairsSlack));
    for (int v = 0; v < roi.rows; ++v) {
      for (int u = 0; u < roi.cols; ++u) {
        const int x = corner.x - 3 + u, y = corner.y - 3 + v;
        const bool inside = x >= 0 && y >= 0 && x < image.cols && y < image.rows;
        ASSERT_EQ(roi.at<uint8_t>(v, u), inside ? image.at<uint8_t>(y, x) : 0) << "window pixel " << u << "," << v;
      }
    }
  }
}

TEST(GetRotatedROI, QuarterTurnIsCounterClockwiseWithTheCornerAtThree) {
  // Turning a square image a quarter counter-clockwise moves source pixel
  // (x, y) to (y, W - 1 - x): window pixel (u, v) shows the source pixel
  // (W - 1 - (qy - 3 + v), qx - 3 + u), q the turned corner.
  cv::RNG rng(5);
  cv::Mat image(32, 32, CV_8UC1);
  rng.fill(image, cv::RNG::UNIFORM, 1, 256);
  const cv::Point corner(9, 14);
  const cv::Point q(corner.y, 31 - corner.x);
  cv::Mat roi;
  GetRotatedROI(image, cv::Size(8, 5), cv::Point2f(corner), 90.0, roi);
  ASSERT_EQ(roi.size(), cv::Size(14, 11));
  EXPECT_GE(BytesPastLastRow(roi), static_cast<size_t>(kRowPairsSlack));
  EXPECT_EQ(roi.at<uint8_t>(3, 3), image.at<uint8_t>(corner.y, corner.x));
  for (int v = 0; v < roi.rows; ++v) {
    for (int u = 0; u < roi.cols; ++u) {
      const int x = 31 - (q.y - 3 + v), y = q.x - 3 + u;
      ASSERT_EQ(roi.at<uint8_t>(v, u), image.at<uint8_t>(y, x)) << "window pixel " << u << "," << v;
    }
  }
}

TEST(RotatedRect2, RectanglesFromThreeConsecutiveCorners) {
  const float c30 = static_cast<float>(std::cos(kPi / 6)), s30 = 0.5f;
  // A 10 x 5 rectangle turned 30 degrees counter-clockwise on screen (y
  // down): the top edge runs along (cos, -sin), the left edge along (sin, cos).
  const cv::Point2f q1(0, 0), q2(10 * c30, -10 * s30), q3(q2.x + 5 * s30, q2.y + 5 * c30);
  struct Case {
    const char* what;
    cv::Point2f p1, p2, p3;
    cv::Point2f center;
    float width, height, angle;
  } cases[] = {
      {"axis-aligned", {0, 0}, {10, 0}, {10, 5}, {5, 2.5f}, 10, 5, 0},
      {"turned 30 degrees", q1, q2, q3, (q1 + q3) * 0.5f, 10, 5, -30},
      // The more horizontal side is the width, whichever comes first.
      {"tall first side", {0, 0}, {0, 10}, {5, 10}, {2.5f, 5}, 5, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cv::RotatedRect r = RotatedRect2(c.p1, c.p2, c.p3);
    EXPECT_NEAR(r.center.x, c.center.x, 1e-5);
    EXPECT_NEAR(r.center.y, c.center.y, 1e-5);
    EXPECT_NEAR(r.size.width, c.width, 1e-5);
    EXPECT_NEAR(r.size.height, c.height, 1e-5);
    EXPECT_NEAR(r.angle, c.angle, 1e-4);
  }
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
  for (const cv::Point2f topLeft :
       {cv::Point2f(10, 12), cv::Point2f(-2, 30), cv::Point2f(55, 50), cv::Point2f(3.5f, 4)}) {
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
