// The matcher class family: parameters, the factory, the auxiliary
// operations, the search's refusals and settings at the ends of their range.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <corvina/base_matcher.h>
#include <corvina/pattern_matcher.h>

#include "matching/search_workspace.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::TexturedScene;

namespace {

// The tests build a PatternMatcher from a MatcherParam, teach it a patch with setTemplate, run
// match and check the targets by position, score and count, or by a negative refusal code. Several
// go further and read the matcher's workspace after a search: its pyramid, its list of angles and
// its ranked candidates. That shows how much work a setting caused as well as what it found. A
// template has to be learned before match can succeed, and the parameters are read again at search
// time, so some tests change them between the two steps.
tagRect32S RectOf(const cv::Mat& image) { return tagRect32S{0, 0, image.cols, image.rows}; }

// Equality is bitwise and in order, so reserved bytes and the last bit of each float count too.
// The sizes are compared first, which keeps memcmp from reading past the end of the shorter list.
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

// Every setting except the type differs from its default, so a field that the factory dropped or
// swapped with another would show up.
TEST(GetMatcher, BuildsAnInitialisedPatternMatcherForTypeZero) {
  MatcherParam p;
  p.maxTargets = 17;
  p.minScore = 0.625;
  p.maxOverlap = 0.3;
  p.toleranceAngle = 12.5;
  p.minReducedArea = 100;
  // The factory returns a raw pointer that the test has to delete, so it goes straight into a
  // unique_ptr of the base class.
  std::unique_ptr<Tamsel_Matcher> matcher(GetMatcher(p));
  ASSERT_NE(matcher, nullptr);
  // The cast only borrows the object for access to the derived fields; the unique_ptr above keeps
  // ownership.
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

// One matcher does both searches, so the second also runs on whatever state the first left behind,
// and still has to give identical records.
TEST(MetricsTime, SwitchIsStoredAndChangesNoSearch) {
  const cv::Mat scene = TexturedScene(160, 120, 4);
  PatternMatcher matcher{MatcherParam()};
  ASSERT_EQ(matcher.setTemplate(scene(cv::Rect(50, 40, 24, 24))), 0);
  std::vector<tagMatcherTarget> off, on;
  ASSERT_GE(matcher.match(scene, RectOf(scene), off), 1);
  matcher.setMetricsTime(true);
  EXPECT_TRUE(matcher.getMetricsTime());
  // The count needs no check of its own: the first list holds at least one target and the
  // comparison below demands the same number.
  matcher.match(scene, RectOf(scene), on);
  EXPECT_TRUE(SameTargets(off, on));
  matcher.setMetricsTime(false);
  EXPECT_FALSE(matcher.getMetricsTime());
}

TEST(DrawResult, ChangesNothingACallerCanSee) {
  const cv::Mat scene = TexturedScene(100, 80, 9);
  PatternMatcher matcher{MatcherParam()};
  ASSERT_EQ(matcher.setTemplate(scene(cv::Rect(30, 20, 20, 20))), 0);
  // The matcher's own results vector serves as the output list here, so the checks at the end can
  // tell whether drawing touched it.
  ASSERT_GE(matcher.match(scene, RectOf(scene), matcher.results), 1);
  const std::vector<tagMatcherTarget> results = matcher.results;
  const cv::Mat templ = matcher.templateImage.clone();

  // Three kinds of input: the searched image, a colour image of 40 x 30 that does not contain the
  // patch centre at (40, 30), and an empty one.
  for (const cv::Mat& image : {scene, cv::Mat(30, 40, CV_8UC3, cv::Scalar(1, 2, 3)), cv::Mat()}) {
    // Copying a cv::Mat shares its pixels, so only a clone keeps the state from before the call.
    const cv::Mat before = image.clone();
    std::vector<tagMatcherTarget> targets = results;
    matcher.drawResult(image, targets);
    EXPECT_EQ(image.size(), before.size());
    EXPECT_EQ(image.type(), before.type());
    // An empty image has no pixels to compare; its size and type were checked above.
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
  // A single-channel template is learned in the normal way. A three-channel one is written
  // straight into templateImage, which leaves the matcher with an image that was never learned.
  const auto matcherWith = [](const cv::Mat& templ, bool learned) {
    auto matcher = std::make_unique<PatternMatcher>(MatcherParam());
    if (!templ.empty() && templ.channels() == 1) matcher->setTemplate(templ);
    if (templ.channels() > 1) matcher->templateImage = templ.clone();
    // The flag can only be cleared here, never set: a case that asks for an unlearned matcher
    // keeps its template image but loses the mark, which is how -4 is reached.
    matcher->templData.isLearned = learned && matcher->templData.isLearned;
    return matcher;
  };
  const cv::Mat none;
  // The cases fix the order of the checks: empty image (-1), pixel type (-7), usable template
  // (-5), size (-2 or -3), learned flag (-4). A template larger on one side and smaller on the
  // other gives -2 whatever the areas, as 40 x 10 against 30 x 12. One that is larger on a side
  // and smaller on none gives -3, as 20 x 10 against 19 x 10.
  struct Case {
    const char* what;
    cv::Mat templ;
    bool learned;
    cv::Mat image;
    int code;
  } cases[] = {
      {"empty image before a missing template", none, false, cv::Mat(), -1},
      {"empty image", scene(cv::Rect(0, 0, 10, 10)).clone(), true, cv::Mat(), -1},
      {"three-channel image before a missing template", none, false, cv::Mat(60, 50, CV_8UC3), -7},
      {"16-bit image", scene(cv::Rect(0, 0, 10, 10)).clone(), true, cv::Mat(60, 50, CV_16UC1, cv::Scalar(9)), -7},
      {"float image", scene(cv::Rect(0, 0, 10, 10)).clone(), true, cv::Mat(60, 50, CV_32FC1, cv::Scalar(9)), -7},
      {"no template", none, false, scene, -5},
      {"three-channel template image", cv::Mat(10, 10, CV_8UC3, cv::Scalar(5, 6, 7)), false, scene, -5},
      {"wider and lower", scene(cv::Rect(0, 0, 20, 10)).clone(), true, scene(cv::Rect(0, 0, 30, 8)), -2},
      {"narrower and taller", scene(cv::Rect(0, 0, 10, 20)).clone(), true, scene(cv::Rect(0, 0, 8, 30)), -2},
      {"wider and lower with the larger area", scene(cv::Rect(0, 0, 40, 10)).clone(), true,
       scene(cv::Rect(0, 0, 30, 12)), -2},
      {"larger both ways", scene(cv::Rect(0, 0, 20, 20)).clone(), true, scene(cv::Rect(0, 0, 10, 10)), -3},
      {"wider, same height", scene(cv::Rect(0, 0, 20, 10)).clone(), true, scene(cv::Rect(0, 0, 19, 10)), -3},
      {"too large and not learned", scene(cv::Rect(0, 0, 20, 20)).clone(), false, scene(cv::Rect(0, 0, 10, 10)), -3},
      {"not learned", scene(cv::Rect(0, 0, 10, 10)).clone(), false, scene, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto matcher = matcherWith(c.templ, c.learned);
    // The list starts with three stale records, so a refusal that returned early without clearing
    // it would be noticed.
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
  // A template as large as the image has a single placement, hence exactly one target. The region
  // starts at (100, 200), outside the 24 x 18 image, so its origin acts as an offset added to the
  // reported centres: 100 + 12 and 200 + 9.
  ASSERT_EQ(matcher.match(image, tagRect32S{100, 200, 24, 18}, targets), 1);
  EXPECT_GT(targets[0].score, 0.999f);
  EXPECT_NEAR(targets[0].centerX, 100 + 12.f, 1e-3);
  EXPECT_NEAR(targets[0].centerY, 200 + 9.f, 1e-3);
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Top-level angle step of a template level whose larger side is `side`.
double StepFor(int side) { return std::atan(2.0 / side) * 57.29577951308232; }

// The exact template comes first, unturned, and the search's work stayed
// bounded by the image: no more angles than one circle holds, at most one
// candidate per top-level score cell and angle.
void ExpectExactFirstWithBoundedWork(const PatternMatcher& matcher, const std::vector<tagMatcherTarget>& targets,
                                     float centerX, float centerY) {
  // A failed ASSERT leaves only this helper, not the test that called it; it protects the reads of
  // targets[0] below.
  ASSERT_GE(targets.size(), 1u);
  EXPECT_GT(targets[0].score, 0.999f);
  EXPECT_NEAR(targets[0].centerX, centerX, 1e-3);
  EXPECT_NEAR(targets[0].centerY, centerY, 1e-3);
  EXPECT_NEAR(targets[0].angle, 0.f, 1e-4);
  // The top level comes from the search's pyramid, not from the template's, because a search may
  // start below the deepest learned level. The same index then selects the matching level in both.
  const int top = static_cast<int>(matcher.workspace->pyramid.size()) - 1;
  const cv::Size level = matcher.workspace->pyramid[top].size();
  const cv::Size templLevel = matcher.templData.templPyramid[top].size();
  const size_t angles = matcher.workspace->angles.size();
  // For a 16 x 16 level the step is atan(2 / 16), about 7.125 degrees. 360 / 7.125 truncates to
  // 50, so at most 52 angles are allowed.
  EXPECT_LE(angles, static_cast<size_t>(360 / StepFor(std::max(templLevel.width, templLevel.height))) + 2);
  // A turned level is at most its diagonal wide and high.
  const double diagonal = std::hypot(level.width, level.height);
  // The squared diagonal is width squared plus height squared: a 64 x 64 level allows about 8192
  // candidates per angle. The added one absorbs rounding in hypot.
  EXPECT_LE(matcher.workspace->ranked.size(), angles * static_cast<size_t>(diagonal * diagonal + 1));
}

}  // namespace

TEST(MatcherSettings, ExtremesGiveTheirDocumentedResult) {
  // A 16 x 16 template (top layer 0 by default) cut from a 64 x 64 scene:
  // wherever a search takes place, the exact template comes first.
  const cv::Mat scene = TexturedScene(64, 64, 21);
  const cv::Mat templ = scene(cv::Rect(30, 20, 16, 16)).clone();
  // The outcomes in turn: the cut-out patch ranks first, the search runs but returns no target,
  // both setTemplate and match refuse, or the pyramid is built as deep as it goes.
  enum Result { kExactFirst, kNothing, kRefused, kDeepest };
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain function pointer. Each one changes a single
    // field, so the others stay at their defaults, and it can be applied to a fresh record or to
    // the one inside a matcher.
    void (*set)(MatcherParam&);
    Result result;
  } cases[] = {
      {"minScore NaN", [](MatcherParam& p) { p.minScore = kNaN; }, kRefused},
      {"maxOverlap NaN", [](MatcherParam& p) { p.maxOverlap = kNaN; }, kRefused},
      {"toleranceAngle NaN", [](MatcherParam& p) { p.toleranceAngle = kNaN; }, kRefused},
      {"minReducedArea NaN", [](MatcherParam& p) { p.minReducedArea = kNaN; }, kRefused},
      {"maxTargets INT_MAX", [](MatcherParam& p) { p.maxTargets = INT_MAX; }, kExactFirst},
      {"maxTargets INT_MAX - 3", [](MatcherParam& p) { p.maxTargets = INT_MAX - 3; }, kExactFirst},
      {"maxTargets INT_MIN", [](MatcherParam& p) { p.maxTargets = INT_MIN; }, kExactFirst},
      {"minScore +inf", [](MatcherParam& p) { p.minScore = kInf; }, kNothing},
      {"minScore 1e300", [](MatcherParam& p) { p.minScore = 1e300; }, kNothing},
      {"minScore -inf", [](MatcherParam& p) { p.minScore = -kInf; }, kExactFirst},
      {"minScore -1e300", [](MatcherParam& p) { p.minScore = -1e300; }, kExactFirst},
      {"maxOverlap +inf", [](MatcherParam& p) { p.maxOverlap = kInf; }, kExactFirst},
      {"maxOverlap 1e9", [](MatcherParam& p) { p.maxOverlap = 1e9; }, kExactFirst},
      {"maxOverlap -1e9", [](MatcherParam& p) { p.maxOverlap = -1e9; }, kExactFirst},
      {"maxOverlap -inf", [](MatcherParam& p) { p.maxOverlap = -kInf; }, kExactFirst},
      {"toleranceAngle 1e5", [](MatcherParam& p) { p.toleranceAngle = 1e5; }, kExactFirst},
      {"toleranceAngle 1e9", [](MatcherParam& p) { p.toleranceAngle = 1e9; }, kExactFirst},
      {"toleranceAngle +inf", [](MatcherParam& p) { p.toleranceAngle = kInf; }, kExactFirst},
      {"toleranceAngle -inf", [](MatcherParam& p) { p.toleranceAngle = -kInf; }, kExactFirst},
      {"minReducedArea -1", [](MatcherParam& p) { p.minReducedArea = -1; }, kDeepest},
      {"minReducedArea -inf", [](MatcherParam& p) { p.minReducedArea = -kInf; }, kDeepest},
      {"minReducedArea 0", [](MatcherParam& p) { p.minReducedArea = 0; }, kDeepest},
      {"minReducedArea 1e300", [](MatcherParam& p) { p.minReducedArea = 1e300; }, kExactFirst},
      {"minReducedArea +inf", [](MatcherParam& p) { p.minReducedArea = kInf; }, kExactFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatcherParam param;
    c.set(param);
    PatternMatcher matcher(param);
    // Construction accepts every value, NaN included; the refusals come later, from setTemplate
    // and match.
    EXPECT_TRUE(matcher.isInited());
    std::vector<tagMatcherTarget> targets(2);
    if (c.result == kRefused) {
      EXPECT_EQ(matcher.setTemplate(templ), -3);
      EXPECT_TRUE(matcher.templateImage.empty());
      // Learned with sane settings, then set to NaN: the search refuses too.
      matcher.param = MatcherParam();
      ASSERT_EQ(matcher.setTemplate(templ), 0);
      // Writing to the matcher's own parameters goes past the check in setTemplate, so match has
      // to test them again.
      c.set(matcher.param);
      EXPECT_EQ(matcher.match(scene, tagRect32S{5, 7, 64, 64}, targets), -6);
      EXPECT_TRUE(targets.empty());
      // The template learned before stays in force.
      EXPECT_EQ(matcher.setTemplate(scene(cv::Rect(0, 0, 8, 8))), -3);
      EXPECT_EQ(matcher.templateImage.size(), templ.size());
      continue;
    }
    ASSERT_EQ(matcher.setTemplate(templ), 0);
    const int found = matcher.match(scene, tagRect32S{5, 7, 64, 64}, targets);
    // The return value and the list length have to agree, which also proves that the two stale
    // records are gone.
    ASSERT_EQ(found, static_cast<int>(targets.size()));
    if (c.result == kNothing) {
      EXPECT_EQ(found, 0);
      continue;
    }
    if (c.result == kDeepest) {
      // 256 -> 64 -> 16 -> 4 -> 1 -> 0: five layers above full size, the
      // top two a single pixel each. A pixel is one grey, against which
      // every placement would score alike: the search starts at the 2 x 2
      // level, the deepest that varies by a grey level or more.
      EXPECT_EQ(matcher.templData.templPyramid.size(), 6u);
      // The sides searched are 16, 8, 4 and 2, which makes four levels.
      EXPECT_EQ(matcher.workspace->pyramid.size(), 4u);
      continue;
    }
    // The centre is the region's origin plus the patch corner plus half its side: (43, 35).
    ExpectExactFirstWithBoundedWork(matcher, targets, 5 + 30 + 8.f, 7 + 20 + 8.f);
  }
}

// The 8 x 8 patch covers 64 pixels, below the default minReducedArea of 256, so the whole circle
// is searched at full size. Its step of about 14 degrees gives roughly 26 directions.
TEST(MatcherSettings, EveryBoundAtOnceStillFindsTheExactTemplate) {
  // Every peak of every angle of the circle, however weak, with no
  // suppression around it: the most work settings can ask for.
  const cv::Mat scene = TexturedScene(28, 28, 27);
  MatcherParam param;
  param.maxTargets = INT_MAX;
  param.minScore = -kInf;
  param.maxOverlap = kInf;
  param.toleranceAngle = kInf;
  PatternMatcher matcher(param);
  ASSERT_EQ(matcher.setTemplate(scene(cv::Rect(15, 10, 8, 8))), 0);
  std::vector<tagMatcherTarget> targets;
  ASSERT_GE(matcher.match(scene, tagRect32S{0, 0, 28, 28}, targets), 1);
  ExpectExactFirstWithBoundedWork(matcher, targets, 19.f, 14.f);
  // Without suppression the next peak of an angle is its first one again,
  // and nothing after it could differ: one candidate per angle.
  EXPECT_EQ(matcher.workspace->ranked.size(), matcher.workspace->angles.size());
}

// The sweep is read from workspace->angles, not from the targets, so the test sees directions that
// produced no match.
TEST(MatcherSettings, ToleranceOf180OrMoreSweepsTheCircleOnce) {
  // Every direction at most once, no gap wider than a step, and the same
  // sweep for every tolerance from 180 on; the positive side as below 180.
  const cv::Mat scene = TexturedScene(96, 96, 23);
  // Side 2 is the smallest: a single pixel has no contrast to learn.
  for (const int side : {2, 3, 7, 16}) {
    // No side here exceeds 16, so the template's area never passes the default minReducedArea of
    // 256. The top level is the full-size template and its side gives the step: 45 degrees for
    // side 2, about 7.1 for side 16.
    const double step = StepFor(side);
    std::vector<double> reference;
    for (const double tolerance : {180.0, 200.0, 1e5, 1e9, kInf}) {
      SCOPED_TRACE(testing::Message() << "side " << side << " tolerance " << tolerance);
      MatcherParam param;
      param.toleranceAngle = tolerance;
      param.minScore = 2;  // only the sweep matters here
      PatternMatcher matcher(param);
      ASSERT_EQ(matcher.setTemplate(scene(cv::Rect(40, 40, side, side))), 0);
      std::vector<tagMatcherTarget> targets;
      // Zero targets are fine at this score limit; only a negative refusal code would fail.
      ASSERT_GE(matcher.match(scene, tagRect32S{0, 0, 96, 96}, targets), 0);
      const std::vector<double>& angles = matcher.workspace->angles;
      // The sweep for 180 becomes the reference, and the larger tolerances have to repeat it
      // exactly, in the same order.
      if (reference.empty()) reference = angles;
      EXPECT_EQ(angles, reference);
      std::vector<double> directions;
      // Negative angles are folded into 0 to 360, so -45 becomes 315. Two angles that mean the
      // same direction then land next to each other once sorted.
      for (const double a : angles) directions.push_back(a < 0 ? a + 360 : a);
      std::sort(directions.begin(), directions.end());
      ASSERT_EQ(directions.front(), 0.0);
      for (size_t i = 1; i < directions.size(); ++i) {
        EXPECT_GT(directions[i] - directions[i - 1], 1e-9) << "twice near " << directions[i];
        EXPECT_LE(directions[i] - directions[i - 1], step + 1e-9);
      }
      // The loop above cannot see the gap across the wrap from the last direction back to 0. A
      // sweep ending at 360 would repeat the first direction and fail here.
      EXPECT_GT(360 - directions.back(), 1e-9);
      EXPECT_LE(360 - directions.back(), step + 1e-9);
      // The comparison is exact, so StepFor has to compute the step with the same formula and
      // constant as the search. It also fixes that the first positive step is the second angle
      // tried.
      EXPECT_EQ(angles[1], step);
    }
  }
}

TEST(MatcherSettings, DeeperPyramidSetAfterLearningSearchesTheLearnedDepth) {
  // minReducedArea lowered after learning asks for layers the template
  // pyramid does not have; the search stops at the learned top.
  const cv::Mat scene = TexturedScene(128, 128, 25);
  PatternMatcher matcher{MatcherParam()};
  ASSERT_EQ(matcher.setTemplate(scene(cv::Rect(40, 50, 32, 32))), 0);
  // 32 x 32 is 1024 pixels, and one reduction brings it to the default limit of 256: two levels.
  ASSERT_EQ(matcher.templData.templPyramid.size(), 2u);
  // By area this limit would call for 1024, 256, 64, 16, 4 and 1. If the search followed it, it
  // would reach levels for which no template level exists.
  matcher.param.minReducedArea = 1;
  std::vector<tagMatcherTarget> targets;
  ASSERT_GE(matcher.match(scene, tagRect32S{0, 0, 128, 128}, targets), 1);
  EXPECT_EQ(matcher.workspace->pyramid.size(), 2u);
  EXPECT_GT(targets[0].score, 0.999f);
  // The centre is the patch corner plus half its side: 40 + 16 and 50 + 16.
  EXPECT_NEAR(targets[0].centerX, 56.f, 1e-3);
  EXPECT_NEAR(targets[0].centerY, 66.f, 1e-3);
}
