// The pruned rotated search (PatternMatcher::pruneCandidates): it finds
// turned targets where the exhaustively refined search finds them, keeps
// distinct targets apart, and gives the same bytes on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>

#include "support/test_scenes.h"

using namespace templateMatching;

namespace {

std::vector<tagMatcherTarget> Search(double tolerance, bool pruned, int threads, const cv::Mat& templ,
                                     const cv::Mat& image) {
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.toleranceAngle = tolerance;
  PatternMatcher matcher(param);
  matcher.pruneCandidates = pruned;
  matcher.useSubPixel = true;
  matcher.setSearchThreads(threads);
  EXPECT_EQ(matcher.setTemplate(templ), 0);
  std::vector<tagMatcherTarget> targets;
  matcher.match(image, tagRect32S{0, 0, image.cols, image.rows}, targets);
  return targets;
}

double AngleError(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// The scene turned by `degrees` about `pivot`, counter-clockwise on screen.
cv::Mat Turned(const cv::Mat& scene, cv::Point2f pivot, double degrees) {
  cv::Mat turned;
  cv::warpAffine(scene, turned, cv::getRotationMatrix2D(pivot, degrees, 1.0), scene.size(), cv::INTER_LINEAR,
                 cv::BORDER_REFLECT);
  return turned;
}

}  // namespace

// Templates over one and over two refined layers, turned within and near the
// ends of ranges of 30 and 180 degrees: the pruned search reports the best
// target where the exhaustive one does.
TEST(PrunedSearch, FindsTheTurnedTargetWhereTheExhaustiveSearchDoes) {
  const cv::Mat scene = corvina_test::TexturedScene(320, 320, 23);
  struct Case {
    int side;
    double tolerance, degrees;
  } cases[] = {{32, 30, 0},   {32, 30, 13},  {32, 30, -29},  {32, 180, 97},  {32, 180, -171},
               {64, 30, 8.5}, {64, 30, -30}, {64, 180, 179}, {64, 180, -64}, {48, 180, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " px, tolerance " << c.tolerance << ", turned " << c.degrees);
    const cv::Rect rect(140, 120, c.side, c.side);
    const cv::Point2f pivot(rect.x + (c.side - 1) * 0.5f, rect.y + (c.side - 1) * 0.5f);
    const cv::Mat image = Turned(scene, pivot, c.degrees);
    const cv::Mat templ = scene(rect).clone();
    const std::vector<tagMatcherTarget> exact = Search(c.tolerance, false, 1, templ, image);
    const std::vector<tagMatcherTarget> pruned = Search(c.tolerance, true, 1, templ, image);
    ASSERT_FALSE(exact.empty());
    ASSERT_FALSE(pruned.empty());
    EXPECT_NEAR(pruned[0].centerX, pivot.x + 0.5f, 1.0);
    EXPECT_NEAR(pruned[0].centerY, pivot.y + 0.5f, 1.0);
    EXPECT_LE(AngleError(pruned[0].angle, c.degrees), 2.0);
    EXPECT_NEAR(pruned[0].centerX, exact[0].centerX, 0.5);
    EXPECT_NEAR(pruned[0].centerY, exact[0].centerY, 0.5);
    EXPECT_LE(AngleError(pruned[0].angle, exact[0].angle), 1.0);
  }
}

// Three copies turned by different angles, far enough apart: each is its own
// target, not a neighbour of a stronger one.
TEST(PrunedSearch, DistinctCopiesAreEachFound) {
  const cv::Mat source = corvina_test::TexturedScene(160, 160, 5);
  const cv::Mat templ = source(cv::Rect(60, 60, 32, 32)).clone();
  cv::Mat scene(240, 320, CV_8UC1);
  cv::RNG rng(2);
  rng.fill(scene, cv::RNG::UNIFORM, 0, 256);
  const cv::Point spots[] = {{30, 40}, {150, 60}, {240, 170}};
  const double degrees[] = {0, 40, -120};
  for (int i = 0; i < 3; ++i) {
    const cv::Mat turned = Turned(source, cv::Point2f(75.5f, 75.5f), degrees[i]);
    turned(cv::Rect(44, 44, 64, 64)).copyTo(scene(cv::Rect(spots[i].x - 16, spots[i].y - 16, 64, 64)));
  }
  const std::vector<tagMatcherTarget> targets = Search(180, true, 1, templ, scene);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const float x = spots[i].x + 16.f, y = spots[i].y + 16.f;
    bool found = false;
    for (const tagMatcherTarget& t : targets) {
      found = found || (std::hypot(t.centerX - x, t.centerY - y) <= 1.0 && AngleError(t.angle, degrees[i]) <= 2.0);
    }
    EXPECT_TRUE(found);
  }
}

// The candidates are refined on several threads in any order; the results
// are the bytes of one thread.
TEST(PrunedSearch, ThreadsGiveTheBytesOfOneThread) {
  const cv::Mat scene = corvina_test::TexturedScene(256, 256, 41);
  const cv::Mat templ = scene(cv::Rect(100, 90, 40, 36)).clone();
  const cv::Mat image = Turned(scene, cv::Point2f(119.5f, 107.5f), -57);
  const std::vector<tagMatcherTarget> one = Search(180, true, 1, templ, image);
  ASSERT_FALSE(one.empty());
  for (const int threads : {2, 5}) {
    const std::vector<tagMatcherTarget> many = Search(180, true, threads, templ, image);
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(tagMatcherTarget)), 0);
  }
}
