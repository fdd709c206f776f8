// The coarse-to-fine search through PatternMatcher::match: the angle sweep,
// turned targets, several targets, pyramid depth and the target limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>

#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::Paste;
using corvina_test::TexturedScene;

namespace {

// Top-level angle step of a template level whose larger side is `side`.
double StepFor(int side) { return std::atan(2.0 / side) * 180 / CV_PI; }

// The scene turned about `center` by `degrees`, counter-clockwise on screen
// for positive values.
cv::Mat Turned(const cv::Mat& scene, cv::Point2f center, double degrees) {
  cv::Mat turned;
  cv::warpAffine(scene, turned, cv::getRotationMatrix2D(center, degrees, 1.0), scene.size(), cv::INTER_LINEAR,
                 cv::BORDER_REFLECT);
  return turned;
}

std::vector<tagMatcherTarget> Search(const MatcherParam& param, const cv::Mat& templ, const cv::Mat& image,
                                     tagRect32S rect) {
  PatternMatcher matcher(param);
  EXPECT_EQ(matcher.setTemplate(templ), 0);
  std::vector<tagMatcherTarget> targets;
  const int count = matcher.match(image, rect, targets);
  EXPECT_EQ(count, static_cast<int>(targets.size()));
  return targets;
}

// Copies of `patch` at `spots` on a background of white noise, which
// correlates with no template, the n-th copy disturbed by noise of
// amplitude 2n.
cv::Mat SceneWithCopies(const cv::Mat& patch, const std::vector<cv::Point>& spots, cv::Size size) {
  cv::Mat scene(size, CV_8UC1);
  cv::RNG rng(1);
  rng.fill(scene, cv::RNG::UNIFORM, 0, 256);
  for (size_t i = 0; i < spots.size(); ++i) {
    cv::Mat copy = patch.clone();
    cv::Mat noise(patch.size(), CV_8SC1);
    const int amplitude = 2 * static_cast<int>(i);
    rng.fill(noise, cv::RNG::UNIFORM, -amplitude, amplitude + 1);
    cv::add(copy, noise, copy, cv::noArray(), CV_8U);
    Paste(scene, copy, spots[i].x, spots[i].y);
  }
  return scene;
}

bool SameTargets(const std::vector<tagMatcherTarget>& a, const std::vector<tagMatcherTarget>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(tagMatcherTarget)) == 0;
}

}  // namespace

TEST(PatternSearch, AngleSweepEndsAtTheFirstStepPastTheTolerance) {
  // Top layer 0, so the reported angle is the sweep's own angle, negated.
  // The sweep runs 0, s, 2s, ... then -s, -2s, ..., each side ending with
  // the first multiple of s that reaches the tolerance.
  const cv::Mat scene = TexturedScene(240, 240, 31);
  const cv::Point2f center(120, 120);
  struct Case {
    cv::Size templ;
    double tolerance;
    int steps;  // the target is turned by this many steps, counter-clockwise
  } cases[] = {
      {{20, 12}, 10, 2},                     // 11.4212 > 10
      {{20, 12}, 10, -2}, {{12, 20}, 3, 1},  // 5.7106 > 3
      {{40, 6}, 10, -4},                     // step 2.8624: 11.4496 > 10
      {{40, 6}, 10, 3},
  };
  for (const Case& c : cases) {
    const double angle = c.steps * StepFor(std::max(c.templ.width, c.templ.height));
    SCOPED_TRACE(testing::Message() << c.templ << " tolerance " << c.tolerance << " target at " << angle);
    const cv::Mat templ = scene(cv::Rect(cv::Point(120 - c.templ.width / 2, 120 - c.templ.height / 2), c.templ));
    const cv::Mat image = Turned(scene, center, angle)(cv::Rect(60, 60, 120, 120));
    MatcherParam param;
    param.toleranceAngle = c.tolerance;
    param.maxTargets = 6;
    param.maxOverlap = 0.1;
    const std::vector<tagMatcherTarget> targets = Search(param, templ, image, tagRect32S{60, 60, 120, 120});
    ASSERT_GE(targets.size(), 1u);
    EXPECT_GT(targets[0].score, 0.9f);
    EXPECT_NEAR(targets[0].angle, angle, 1e-3);
    EXPECT_NEAR(targets[0].centerX, 120, 1.0);
    EXPECT_NEAR(targets[0].centerY, 120, 1.0);
  }
}

TEST(PatternSearch, TurnedTargetIsFoundWithinOneTopLevelStep) {
  // 48 x 40 has top layer 2 (12 x 10, step 9.46 degrees); refinement at the
  // two finer layers narrows the angle.
  const cv::Mat scene = TexturedScene(300, 300, 41);
  const cv::Point2f center(150, 150);
  const cv::Mat templ = scene(cv::Rect(126, 130, 48, 40));
  const double topStep = StepFor(12);
  for (const double angle : {17.0, -17.0, 4.0, -26.0}) {
    SCOPED_TRACE(angle);
    const cv::Mat image = Turned(scene, center, angle)(cv::Rect(70, 70, 160, 160));
    MatcherParam param;
    param.toleranceAngle = 30;
    param.maxTargets = 6;
    param.maxOverlap = 0.1;
    const std::vector<tagMatcherTarget> targets = Search(param, templ, image, tagRect32S{70, 70, 160, 160});
    ASSERT_GE(targets.size(), 1u);
    const tagMatcherTarget& best = targets[0];
    EXPECT_GT(best.score, 0.8f);
    EXPECT_NEAR(best.angle, angle, topStep);
    // The turned template's centre is the turning centre itself.
    EXPECT_NEAR(best.centerX, 150, 1.0);
    EXPECT_NEAR(best.centerY, 150, 1.0);
    EXPECT_NEAR(best.width, 48 * std::cos(best.angle * CV_PI / 180), 1.0);
    EXPECT_NEAR(best.height, 40 * std::cos(best.angle * CV_PI / 180), 1.0);
  }
}

TEST(PatternSearch, ToleranceBelowTheSweepBoundStillTurnsInRefinement) {
  // A tolerance below 1e-7 sweeps only angle 0 at the top level, but only a
  // tolerance of exactly 0 keeps the finer layers at angle 0 too; otherwise
  // they try five angles around the candidate's (steps 4.76 and 2.39 here).
  const cv::Mat scene = TexturedScene(300, 300, 43);
  const cv::Mat templ = scene(cv::Rect(126, 130, 48, 40));
  const cv::Mat image = Turned(scene, cv::Point2f(150, 150), 4.0)(cv::Rect(70, 70, 160, 160));
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  const std::vector<tagMatcherTarget> unturned = Search(param, templ, image, tagRect32S{70, 70, 160, 160});
  ASSERT_GE(unturned.size(), 1u);
  EXPECT_EQ(unturned[0].angle, 0.f);
  EXPECT_TRUE(std::signbit(unturned[0].angle));

  param.toleranceAngle = 5e-8;
  const std::vector<tagMatcherTarget> refined = Search(param, templ, image, tagRect32S{70, 70, 160, 160});
  ASSERT_GE(refined.size(), 1u);
  EXPECT_NEAR(refined[0].angle, 4.0, StepFor(48));
  EXPECT_GT(refined[0].score, unturned[0].score);
}

TEST(PatternSearch, EveryCopyIsFoundBestFirst) {
  const cv::Mat patch = TexturedScene(16, 16, 77);
  std::vector<cv::Point> spots;
  for (int i = 0; i < 10; ++i) spots.push_back(cv::Point(40 + 60 * (i % 5), 60 + 150 * (i / 5)));
  // 400 x 400 against 16 x 16 is 625 template areas: with more than ten
  // targets the top level uses the block index, with ten the plain scan.
  const cv::Mat scene = SceneWithCopies(patch, spots, cv::Size(400, 400));
  const tagRect32S rect{1000, 2000, 400, 400};
  MatcherParam param;
  param.maxTargets = 20;
  const std::vector<tagMatcherTarget> targets = Search(param, patch, scene, rect);
  ASSERT_EQ(targets.size(), spots.size());
  for (size_t i = 1; i < targets.size(); ++i) EXPECT_GE(targets[i - 1].score, targets[i].score);
  EXPECT_GT(targets[0].score, 0.9999f);  // the undisturbed copy
  for (const cv::Point spot : spots) {
    SCOPED_TRACE(spot);
    int found = 0;
    for (const tagMatcherTarget& t : targets) {
      found += t.centerX == rect.x + spot.x + 8.f && t.centerY == rect.y + spot.y + 8.f;
    }
    EXPECT_EQ(found, 1);
  }
  EXPECT_EQ(targets[0].centerX, rect.x + spots[0].x + 8.f);

  param.maxTargets = 10;
  EXPECT_TRUE(SameTargets(Search(param, patch, scene, rect), targets));
}

TEST(PatternSearch, DeeperPyramidFindsTheSameTarget) {
  const cv::Mat scene = TexturedScene(200, 160, 51);
  const cv::Mat templ = scene(cv::Rect(90, 70, 32, 32)).clone();
  const tagRect32S rect{0, 0, 200, 160};
  MatcherParam shallow;  // 1024 -> 256: top layer 1
  MatcherParam deep;
  deep.minReducedArea = 64;  // 1024 -> 256 -> 64: top layer 2
  PatternMatcher deepMatcher(deep);
  ASSERT_EQ(deepMatcher.setTemplate(templ), 0);
  EXPECT_EQ(deepMatcher.templData.templPyramid.size(), 3u);
  const std::vector<tagMatcherTarget> a = Search(shallow, templ, scene, rect);
  const std::vector<tagMatcherTarget> b = Search(deep, templ, scene, rect);
  ASSERT_GE(a.size(), 1u);
  ASSERT_GE(b.size(), 1u);
  EXPECT_EQ(std::memcmp(&a[0], &b[0], sizeof(tagMatcherTarget)), 0);
  EXPECT_EQ(b[0].centerX, 90 + 16.f);
  EXPECT_EQ(b[0].centerY, 70 + 16.f);
}

TEST(PatternSearch, TargetLimitAndExtraPeaksPerAngle) {
  // Three copies; maxTargets + 4 further peaks are taken per angle, and a
  // negative limit writes every survivor.
  const cv::Mat patch = TexturedScene(16, 16, 78);
  const cv::Mat scene = SceneWithCopies(patch, {{20, 20}, {90, 30}, {40, 100}}, cv::Size(140, 140));
  struct Case {
    int maxTargets;
    size_t written;
  } cases[] = {{-1, 3}, {-4, 1}, {1, 1}, {2, 2}, {6, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxTargets);
    MatcherParam param;
    param.maxTargets = c.maxTargets;
    const std::vector<tagMatcherTarget> targets = Search(param, patch, scene, tagRect32S{0, 0, 140, 140});
    ASSERT_EQ(targets.size(), c.written);
    EXPECT_EQ(targets[0].centerX, 28.f);  // the undisturbed copy first
    EXPECT_EQ(targets[0].centerY, 28.f);
  }
}

TEST(PatternSearch, TurnsThatCannotHoldAnElongatedTemplateAreSkipped) {
  // Top level 50 x 10 against 20 x 9: turned by about 80 to 97 degrees
  // either way even the bounding box is narrower than the template, so those
  // angles have no placement to score.
  const cv::Mat scene = TexturedScene(100, 20, 71);
  const cv::Mat templ = scene(cv::Rect(30, 1, 40, 18)).clone();
  MatcherParam param;
  param.toleranceAngle = 100;
  param.maxTargets = 6;
  std::vector<tagMatcherTarget> targets;
  ASSERT_NO_THROW(targets = Search(param, templ, scene, tagRect32S{0, 0, 100, 20}));
  ASSERT_GE(targets.size(), 1u);
  EXPECT_GT(targets[0].score, 0.999f);
  EXPECT_NEAR(targets[0].angle, 0.f, 1e-6);
  EXPECT_NEAR(targets[0].centerX, 30 + 20.f, 1e-3);
  EXPECT_NEAR(targets[0].centerY, 1 + 9.f, 1e-3);
}

TEST(PatternSearch, LimitOfZeroWritesEverySurvivor) {
  // Five candidates per angle (the first peak and 0 + 4 further ones) hold
  // all three copies; with no limit all three are written.
  const cv::Mat patch = TexturedScene(16, 16, 78);
  const cv::Mat scene = SceneWithCopies(patch, {{20, 20}, {90, 30}, {40, 100}}, cv::Size(140, 140));
  MatcherParam param;
  param.maxTargets = 0;
  const std::vector<tagMatcherTarget> targets = Search(param, patch, scene, tagRect32S{0, 0, 140, 140});
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0].centerX, 28.f);
  EXPECT_EQ(targets[0].centerY, 28.f);
}

TEST(PatternSearch, TopLayerZeroPlacesTheTemplateExactly) {
  const cv::Mat scene = TexturedScene(90, 70, 61);
  const cv::Mat templ = scene(cv::Rect(37, 21, 20, 12)).clone();  // 240 pixels
  const std::vector<tagMatcherTarget> targets = Search(MatcherParam(), templ, scene, tagRect32S{-5, 7, 90, 70});
  ASSERT_GE(targets.size(), 1u);
  const tagMatcherTarget& best = targets[0];
  EXPECT_EQ(best.valid, 1);
  EXPECT_GT(best.score, 0.9999f);
  EXPECT_EQ(best.centerX, -5 + 37 + 10.f);
  EXPECT_EQ(best.centerY, 7 + 21 + 6.f);
  EXPECT_EQ(best.width, 20);
  EXPECT_EQ(best.height, 12);
  EXPECT_EQ(best.angle, 0.f);
  EXPECT_TRUE(std::signbit(best.angle));
}

// A fine checkerboard of grey levels 100 and 101 has contrast at full size,
// but every pyramid level above is one grey: the search starts at the
// deepest level where the template still has contrast, and finds the board
// where it lies in a textured scene, at every depth it could be learned to.
TEST(PatternSearch, LevelsWithoutContrastAreNotSearched) {
  for (const int side : {24, 32, 64}) {
    SCOPED_TRACE(side);
    cv::Mat board(side, side, CV_8UC1);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) board.at<uint8_t>(y, x) = static_cast<uint8_t>(100 + (x + y) % 2);
    cv::Mat scene = TexturedScene(200, 160, 7);
    const cv::Point at(61, 47);
    Paste(scene, board, at.x, at.y);
    const std::vector<tagMatcherTarget> targets = Search(MatcherParam(), board, scene, tagRect32S{0, 0, 200, 160});
    ASSERT_GE(targets.size(), 1u);
    EXPECT_EQ(targets[0].centerX, at.x + side / 2.f);
    EXPECT_EQ(targets[0].centerY, at.y + side / 2.f);
    // 1 up to rounding, which so little contrast magnifies: a 64 px board
    // is correlated at full size by the library, whose sums round.
    EXPECT_GT(targets[0].score, 0.99f);
  }
}

TEST(PatternSearch, TurnedTargetsReportTheTrueCentreInEveryQuadrant) {
  // The scene is turned about a point away from the template and shifted by
  // a fraction of a pixel; the template's true centre goes with it. Reported
  // centres are pixel centres plus (1/2, 1/2), as at angle 0.
  const cv::Mat scene = TexturedScene(400, 400, 71);
  struct Case {
    int side;
    double angle;
  } cases[] = {{32, 40}, {32, 135}, {32, -135}, {32, -50}, {32, 178}, {64, 100}, {64, -100}, {64, 160}, {64, -20}};
  const cv::Point2f pivot(187.3f, 211.6f);
  const cv::Point2d shift(2.35, -1.7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " px at " << c.angle);
    const cv::Rect placed(200 - c.side / 2, 195 - c.side / 2, c.side, c.side);
    const cv::Mat templ = scene(placed).clone();
    cv::Matx23d m = cv::getRotationMatrix2D(pivot, c.angle, 1.0);
    m(0, 2) += shift.x;
    m(1, 2) += shift.y;
    cv::Mat turned;
    cv::warpAffine(scene, turned, m, scene.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    const cv::Point2d centre(placed.x + (c.side - 1) / 2.0, placed.y + (c.side - 1) / 2.0);
    const cv::Point2d truth(m(0, 0) * centre.x + m(0, 1) * centre.y + m(0, 2) + 0.5,
                            m(1, 0) * centre.x + m(1, 1) * centre.y + m(1, 2) + 0.5);
    const cv::Rect window(cvRound(truth.x) - 2 * c.side, cvRound(truth.y) - 2 * c.side, 4 * c.side, 4 * c.side);
    MatcherParam param;
    param.toleranceAngle = 180;
    param.maxTargets = 1;
    param.maxOverlap = 0.1;
    const std::vector<tagMatcherTarget> targets =
        Search(param, templ, turned(window).clone(), tagRect32S{window.x, window.y, window.width, window.height});
    ASSERT_GE(targets.size(), 1u);
    // The reported angle is the turn of the target, within +-180.
    const double angleError = std::remainder(targets[0].angle - c.angle, 360.0);
    EXPECT_LT(std::fabs(angleError), StepFor(c.side));
    EXPECT_LT(std::hypot(targets[0].centerX - truth.x, targets[0].centerY - truth.y), 0.75)
        << targets[0].centerX << ", " << targets[0].centerY << " against " << truth;
  }
}
