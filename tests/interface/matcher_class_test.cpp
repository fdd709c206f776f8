// The matcher class family: parameters, the factory, the auxiliary
// operations and the search's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <corvina/base_matcher.h>
#include <corvina/pattern_matcher.h>

#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::TexturedScene;

namespace {

tagRect32S RectOf(const cv::Mat& image) { return tagRect32S{0, 0, image.cols, image.rows}; }

bool SameTargets(const std::vector<tagMatcherTarget>& a, const std::vector<tagMatcherTarget>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(tagMatcherTarget)) == 0;
}

}  // namespace

TEST(MatcherParam, DefaultsInFieldOrder) {
  const MatcherParam p;
  EXPECT_EQ(p.matcherType, 0);
  EXPECT_EQ(p.maxTargets, 200);
  EXPECT_EQ(p.minScore, 0.5);
  EXPECT_EQ(p.maxOverlap, 0.0);
  EXPECT_EQ(p.toleranceAngle, 0.0);
  EXPECT_EQ(p.minReducedArea, 256.0);
}

TEST(GetMatcher, BuildsAnInitialisedPatternMatcherForTypeZero) {
  MatcherParam p;
  p.maxTargets = 17;
  p.minScore = 0.625;
  p.maxOverlap = 0.3;
  p.toleranceAngle = 12.5;
  p.minReducedArea = 100;
  std::unique_ptr<Tamsel_Matcher> matcher(GetMatcher(p));
  ASSERT_NE(matcher, nullptr);
  auto* pattern = dynamic_cast<PatternMatcher*>(matcher.get());
  ASSERT_NE(pattern, nullptr);
  EXPECT_TRUE(pattern->isInited());
  EXPECT_EQ(pattern->param.matcherType, 0);
  EXPECT_EQ(pattern->param.maxTargets, 17);
  EXPECT_EQ(pattern->param.minScore, 0.625);
  EXPECT_EQ(pattern->param.maxOverlap, 0.3);
  EXPECT_EQ(pattern->param.toleranceAngle, 12.5);
  EXPECT_EQ(pattern->param.minReducedArea, 100);
  EXPECT_TRUE(pattern->templateImage.empty());
  EXPECT_FALSE(pattern->templData.isLearned);
  EXPECT_TRUE(pattern->templData.templPyramid.empty());
  EXPECT_FALSE(pattern->getMetricsTime());
  EXPECT_FALSE(pattern->useSubPixel);
  EXPECT_EQ(pattern->lastRefineLayer, 0);
  EXPECT_TRUE(matcher->results.empty());
  EXPECT_EQ(matcher->sampleBuffer, nullptr);
}

TEST(GetMatcher, UnknownTypesGiveNoMatcher) {
  for (const int type : {1, 2, -1}) {
    MatcherParam p;
    p.matcherType = type;
    EXPECT_EQ(GetMatcher(p), nullptr) << type;
  }
}

TEST(MetricsTime, SwitchIsStoredAndChangesNoSearch) {
  const cv::Mat scene = TexturedScene(160, 120, 4);
  PatternMatcher matcher{MatcherParam()};
  ASSERT_EQ(matcher.setTemplate(scene(cv::Rect(50, 40, 24, 24))), 0);
  std::vector<tagMatcherTarget> off, on;
  ASSERT_GE(matcher.match(scene, RectOf(scene), off), 1);
  matcher.setMetricsTime(true);
  EXPECT_TRUE(matcher.getMetricsTime());
  matcher.match(scene, RectOf(scene), on);
  EXPECT_TRUE(SameTargets(off, on));
  matcher.setMetricsTime(false);
  EXPECT_FALSE(matcher.getMetricsTime());
}

TEST(DrawResult, ChangesNothingACallerCanSee) {
  const cv::Mat scene = TexturedScene(100, 80, 9);
  PatternMatcher matcher{MatcherParam()};
  ASSERT_EQ(matcher.setTemplate(scene(cv::Rect(30, 20, 20, 20))), 0);
  ASSERT_GE(matcher.match(scene, RectOf(scene), matcher.results), 1);
  const std::vector<tagMatcherTarget> results = matcher.results;
  const cv::Mat templ = matcher.templateImage.clone();

  for (const cv::Mat& image : {scene, cv::Mat(30, 40, CV_8UC3, cv::Scalar(1, 2, 3)), cv::Mat()}) {
    const cv::Mat before = image.clone();
    std::vector<tagMatcherTarget> targets = results;
    matcher.drawResult(image, targets);
    EXPECT_EQ(image.size(), before.size());
    EXPECT_EQ(image.type(), before.type());
    if (!image.empty()) {
      EXPECT_EQ(cv::norm(image, before, cv::NORM_INF), 0.0);
    }
    EXPECT_TRUE(SameTargets(targets, results));
  }
  EXPECT_TRUE(SameTargets(matcher.results, results));
  EXPECT_EQ(cv::norm(matcher.templateImage, templ, cv::NORM_INF), 0.0);
  EXPECT_TRUE(matcher.templData.isLearned);
}

TEST(Match, RefusalsComeInTheirOrderAndLeaveNoTargets) {
  const cv::Mat scene = TexturedScene(60, 50, 14);
  const auto matcherWith = [](const cv::Mat& templ, bool learned) {
    auto matcher = std::make_unique<PatternMatcher>(MatcherParam());
    if (!templ.empty() && templ.channels() == 1) matcher->setTemplate(templ);
    if (templ.channels() > 1) matcher->templateImage = templ.clone();
    matcher->templData.isLearned = learned && matcher->templData.isLearned;
    return matcher;
  };
  const cv::Mat none;
  struct Case {
    const char* what;
    cv::Mat templ;
    bool learned;
    cv::Mat image;
    int code;
  } cases[] = {
      {"empty image before a missing template", none, false, cv::Mat(), -1},
      {"empty image", scene(cv::Rect(0, 0, 10, 10)).clone(), true, cv::Mat(), -1},
      {"no template", none, false, scene, -5},
      {"three-channel template image", cv::Mat(10, 10, CV_8UC3, cv::Scalar(5, 6, 7)), false, scene, -5},
      {"wider and lower", scene(cv::Rect(0, 0, 20, 10)).clone(), true, scene(cv::Rect(0, 0, 30, 8)), -2},
      {"narrower and taller", scene(cv::Rect(0, 0, 10, 20)).clone(), true, scene(cv::Rect(0, 0, 8, 30)), -2},
      {"wider and lower with the larger area", scene(cv::Rect(0, 0, 40, 10)).clone(), true,
       scene(cv::Rect(0, 0, 30, 12)), -2},
      {"larger both ways", scene(cv::Rect(0, 0, 20, 20)).clone(), true, scene(cv::Rect(0, 0, 10, 10)), -3},
      {"wider, same height", scene(cv::Rect(0, 0, 20, 10)).clone(), true, scene(cv::Rect(0, 0, 19, 10)), -3},
      {"too large and not learned", scene(cv::Rect(0, 0, 20, 20)).clone(), false, scene(cv::Rect(0, 0, 10, 10)),
       -3},
      {"not learned", scene(cv::Rect(0, 0, 10, 10)).clone(), false, scene, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto matcher = matcherWith(c.templ, c.learned);
    std::vector<tagMatcherTarget> targets(3);
    EXPECT_EQ(matcher->match(c.image, tagRect32S{0, 0, c.image.cols, c.image.rows}, targets), c.code);
    EXPECT_TRUE(targets.empty());
  }
}

TEST(Match, TemplateOfTheImageSizeIsAccepted) {
  const cv::Mat image = TexturedScene(24, 18, 3);
  PatternMatcher matcher{MatcherParam()};
  ASSERT_EQ(matcher.setTemplate(image), 0);
  std::vector<tagMatcherTarget> targets;
  ASSERT_EQ(matcher.match(image, tagRect32S{100, 200, 24, 18}, targets), 1);
  EXPECT_GT(targets[0].score, 0.999f);
  EXPECT_NEAR(targets[0].centerX, 100 + 12.f, 1e-3);
  EXPECT_NEAR(targets[0].centerY, 200 + 9.f, 1e-3);
}
