// The sub-pixel switch of PatternMatcher: targets at known fractional
// positions and angles come back closer than the whole-pixel search puts
// them, and the switch left off changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>
#include "support/test_scenes.h"

using namespace templateMatching;

namespace {

// The scene moved by (dx, dy) and turned counter-clockwise on screen by
// `degrees` about `center` (which moves along), resampled bicubically.
cv::Mat Placed(const cv::Mat& scene, cv::Point2d center, double dx, double dy, double degrees) {
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(center), degrees, 1.0);
  m.at<double>(0, 2) += dx;
  m.at<double>(1, 2) += dy;
  cv::Mat out;
  cv::warpAffine(scene, out, m, scene.size(), cv::INTER_CUBIC, cv::BORDER_REFLECT);
  return out;
}

struct Found {
  bool any = false;
  tagMatcherTarget best{};
  std::vector<tagMatcherTarget> all;
};

Found Search(const MatcherParam& param, bool subPixel, const cv::Mat& templ, const cv::Mat& image) {
  PatternMatcher matcher(param);
  matcher.useSubPixel = subPixel;
  EXPECT_EQ(matcher.setTemplate(templ), 0);
  Found found;
  matcher.match(image, tagRect32S{0, 0, image.cols, image.rows}, found.all);
  found.any = !found.all.empty();
  if (found.any) found.best = found.all.front();
  return found;
}

MatcherParam ExportedLike(double tolerance) {
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.toleranceAngle = tolerance;
  return param;
}

// A smooth scene (structure of a few pixels), where resampling at fractional
// positions is close to exact.
cv::Mat SmoothScene() {
  cv::Mat scene = corvina_test::TexturedScene(240, 240, 77);
  cv::GaussianBlur(scene, scene, cv::Size(), 1.2);
  return scene;
}

}  // namespace

TEST(SubPixelSearch, FractionalPositionsWithoutRotation) {
  const cv::Mat scene = SmoothScene();
  const cv::Rect templRect(100, 96, 40, 36);
  const cv::Mat templ = scene(templRect).clone();
  // The matcher reports the centre as the corner plus half the size.
  const cv::Point2d centre(templRect.x + templRect.width * 0.5, templRect.y + templRect.height * 0.5);
  const double shifts[][2] = {{0.25, -0.4}, {-0.5, 0.1}, {0.1, 0.35}, {-0.3, -0.2}, {0.45, 0.45}, {2.7, -3.6}};
  double wholeSum = 0, subSum = 0;
  for (const auto& s : shifts) {
    SCOPED_TRACE(testing::Message() << "shift " << s[0] << "," << s[1]);
    const cv::Mat image = Placed(scene, centre, s[0], s[1], 0.0);
    const Found whole = Search(ExportedLike(0), false, templ, image);
    const Found sub = Search(ExportedLike(0), true, templ, image);
    ASSERT_TRUE(whole.any);
    ASSERT_TRUE(sub.any);
    const cv::Point2d truth = centre + cv::Point2d(s[0], s[1]);
    // Off, the centre lies on the whole-pixel grid of the corner.
    EXPECT_EQ(whole.best.centerX - 20, std::round(whole.best.centerX - 20));
    EXPECT_EQ(whole.best.centerY - 18, std::round(whole.best.centerY - 18));
    const double wholeError = std::hypot(whole.best.centerX - truth.x, whole.best.centerY - truth.y);
    const double subError = std::hypot(sub.best.centerX - truth.x, sub.best.centerY - truth.y);
    EXPECT_LT(subError, 0.12);
    wholeSum += wholeError;
    subSum += subError;
    // Only the position moves: no angle without a tolerance, same score.
    EXPECT_EQ(sub.best.angle, 0.0f);
    EXPECT_EQ(sub.best.score, whole.best.score);
  }
  EXPECT_LT(subSum, wholeSum / 3);
}

TEST(SubPixelSearch, FractionalAnglesWithARotationTolerance) {
  const cv::Mat scene = SmoothScene();
  const cv::Rect templRect(96, 100, 48, 40);
  const cv::Mat templ = scene(templRect).clone();
  const cv::Point2d centre(templRect.x + templRect.width * 0.5, templRect.y + templRect.height * 0.5);
  // The finest angle step of a 48-pixel template is atan(2 / 48) = 2.39 degrees.
  const double step = std::atan(2.0 / 48) * 180 / CV_PI;
  const double cases[][3] = {{0.3, -0.2, 3.3}, {-0.4, 0.25, -7.9}, {0.15, 0.4, 11.1}, {0.0, 0.0, -1.2}};
  double wholeSum = 0, subSum = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c[0] << "," << c[1] << " angle " << c[2]);
    const cv::Mat image = Placed(scene, centre, c[0], c[1], c[2]);
    const Found whole = Search(ExportedLike(15), false, templ, image);
    const Found sub = Search(ExportedLike(15), true, templ, image);
    ASSERT_TRUE(whole.any);
    ASSERT_TRUE(sub.any);
    EXPECT_NEAR(whole.best.angle, c[2], step);
    EXPECT_NEAR(sub.best.angle, c[2], 0.5);
    wholeSum += std::fabs(whole.best.angle - c[2]);
    subSum += std::fabs(sub.best.angle - c[2]);
    // Turning about the template's own centre leaves that centre in place.
    const cv::Point2d truth = centre + cv::Point2d(c[0], c[1]);
    EXPECT_LT(std::hypot(sub.best.centerX - truth.x, sub.best.centerY - truth.y), 0.3);
  }
  EXPECT_LT(subSum, wholeSum / 2);
}

TEST(SubPixelSearch, OffByDefaultAndTheSameTargetsAsBefore) {
  const cv::Mat scene = SmoothScene();
  const cv::Mat templ = scene(cv::Rect(100, 96, 40, 36)).clone();
  const cv::Mat image = Placed(scene, cv::Point2d(120, 114), 0.3, -0.3, 4.0);
  EXPECT_FALSE(PatternMatcher(ExportedLike(0)).useSubPixel);
  for (const double tolerance : {0.0, 10.0}) {
    SCOPED_TRACE(tolerance);
    const Found off = Search(ExportedLike(tolerance), false, templ, image);
    const Found on = Search(ExportedLike(tolerance), true, templ, image);
    ASSERT_TRUE(off.any);
    // The same targets in the same order with the same scores: the switch
    // moves positions (and angles) only.
    ASSERT_EQ(on.all.size(), off.all.size());
    for (size_t i = 0; i < on.all.size(); ++i) {
      EXPECT_EQ(on.all[i].score, off.all[i].score);
      EXPECT_NEAR(on.all[i].centerX, off.all[i].centerX, 1.0);
      EXPECT_NEAR(on.all[i].centerY, off.all[i].centerY, 1.0);
    }
  }
}
