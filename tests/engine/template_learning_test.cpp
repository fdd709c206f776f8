// Template learning: pyramid depth, per-level statistics, the border fill,
// what setTemplate keeps when it refuses an image, flat templates and
// matchers moved from.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>

#include "matching/pattern_matching.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::TexturedScene;

namespace {

// Mean and norm of the level with its mean taken out, summed in double.
void ReferenceStatistics(const cv::Mat& level, double* mean, double* norm) {
  // A sum of bytes stays exact in double for images of this size, so the division below is the one
  // place where the mean can be rounded.
  double sum = 0;
  for (int y = 0; y < level.rows; ++y)
    for (int x = 0; x < level.cols; ++x) sum += level.at<uint8_t>(y, x);
  *mean = sum / level.total();
  // The squared deviations are not divided by the pixel count, so the norm is not a standard
  // deviation: it grows with the level's area, which is why it is compared with a relative
  // tolerance later.
  double squares = 0;
  for (int y = 0; y < level.rows; ++y)
    for (int x = 0; x < level.cols; ++x) squares += std::pow(level.at<uint8_t>(y, x) - *mean, 2);
  *norm = std::sqrt(squares);
}

// Learns into a fresh s_TemplData, so no lists from an earlier template can mix in. Passing the
// cv::Mat by value accepts temporaries and copies the header only; the pixels stay shared with the
// caller's image.
s_TemplData Learn(cv::Mat templ, double minReducedArea = 256.0) {
  s_TemplData data;
  LearnPattern(data, templ, minReducedArea);
  return data;
}

}  // namespace

// The area is quartered in whole numbers while it exceeds the squared side of the bound, and each
// quartering adds a level. For 100 x 60 and a limit of 16 * 16 = 256: 6000 -> 1500 -> 375 -> 93,
// three reductions and so four levels. The level sizes themselves round up when halved, so the
// last one is 13 x 8 = 104 pixels, not 93. An area equal to the limit is not reduced, as 16 x 16
// shows.
TEST(LearnPattern, LevelCountFollowsTheQuarteredArea) {
  struct Case {
    double minReducedArea;
    cv::Size templ;
    std::vector<cv::Size> levels;
  } cases[] = {
      {256, {16, 16}, {{16, 16}}},
      {256, {17, 16}, {{17, 16}, {9, 8}}},
      {256, {32, 32}, {{32, 32}, {16, 16}}},
      {256, {64, 64}, {{64, 64}, {32, 32}, {16, 16}}},
      {256, {100, 60}, {{100, 60}, {50, 30}, {25, 15}, {13, 8}}},
      {256, {200, 100}, {{200, 100}, {100, 50}, {50, 25}, {25, 13}, {13, 7}}},
      // sqrt(300) truncates to 17: limit 289.
      {300, {17, 17}, {{17, 17}}},
      {300, {18, 17}, {{18, 17}, {9, 9}}},
      {64, {32, 32}, {{32, 32}, {16, 16}, {8, 8}}},
  };
  cv::RNG rng(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.templ << " bound " << c.minReducedArea);
    cv::Mat templ(c.templ, CV_8UC1);
    rng.fill(templ, cv::RNG::UNIFORM, 0, 256);
    const s_TemplData data = Learn(templ, c.minReducedArea);
    EXPECT_TRUE(data.isLearned);
    // The size must hold before the loop below indexes the pyramid by the expected levels; a
    // shorter pyramid would be read past its end.
    ASSERT_EQ(data.templPyramid.size(), c.levels.size());
    EXPECT_EQ(data.templMean.size(), c.levels.size());
    EXPECT_EQ(data.templNorm.size(), c.levels.size());
    EXPECT_EQ(data.invArea.size(), c.levels.size());
    EXPECT_EQ(data.isFlat.size(), c.levels.size());
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(data.templPyramid[i].size(), c.levels[i]) << "level " << i;

    // GetTopLayer takes a side length where LearnPattern takes an area, and returns the index of
    // the top level, one less than the level count. The cast truncates: 300 gives 17.32, so 17.
    const int side = static_cast<int>(std::sqrt(c.minReducedArea));
    EXPECT_EQ(GetTopLayer(&templ, side), static_cast<int>(c.levels.size()) - 1);
  }
}

TEST(TopLayerForArea, BoundsBeyondEveryAreaAndBelowZeroAreDefined) {
  // Below 1 the side is 0: the area is quartered until nothing is left
  // (4096 -> 1024 -> 256 -> 64 -> 16 -> 4 -> 1 -> 0). A bound beyond the
  // largest area needs no pyramid.
  const double inf = std::numeric_limits<double>::infinity();
  // The last row lies just inside int: sqrt(2.1e9) truncates to 45825, whose square 2099930625 is
  // still below INT_MAX, so one quartering follows. With 1e19 the side itself, about 3.2e9, no
  // longer fits an int. NaN is expected to act like a bound below 1.
  struct Case {
    int area;
    double minReducedArea;
    int top;
  } cases[] = {
      {4096, 0.0, 7},
      {4096, 0.99, 7},
      {4096, -1.0, 7},
      {4096, -inf, 7},
      {4096, std::numeric_limits<double>::quiet_NaN(), 7},
      {4096, 4096.0, 0},
      {4096, 1e300, 0},
      {4096, inf, 0},
      {INT_MAX, 1e19, 0},
      {INT_MAX, 2.1e9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area << " bound " << c.minReducedArea);
    EXPECT_EQ(TopLayerForArea(c.area, c.minReducedArea), c.top);
  }
  cv::Mat templ(64, 64, CV_8UC1, cv::Scalar(3));
  // 50000 squared is 2.5e9. Wrapped to 32 bits it would be negative, the area of 4096 would seem
  // to exceed it, and levels would be added where none are wanted.
  EXPECT_EQ(GetTopLayer(&templ, 50000), 0);  // a side whose square leaves int
}

TEST(LearnPattern, LevelsAreSuccessiveReductionsWithTheirOwnStatistics) {
  cv::Mat templ = TexturedScene(70, 45, 3);
  const s_TemplData data = Learn(templ);
  ASSERT_EQ(data.templPyramid.size(), 3u);  // 3150 -> 787 -> 196
  EXPECT_EQ(cv::norm(data.templPyramid[0], templ, cv::NORM_INF), 0.0);
  for (size_t i = 0; i < data.templPyramid.size(); ++i) {
    SCOPED_TRACE(i);
    const cv::Mat& level = data.templPyramid[i];
    if (i > 0) {
      cv::Mat reduced;
      // The reference is reduced from the stored level before it, not from the original image, so
      // a mismatch points at the one level that went wrong.
      cv::pyrDown(data.templPyramid[i - 1], reduced);
      EXPECT_EQ(cv::norm(level, reduced, cv::NORM_INF), 0.0);
    }
    double mean, norm;
    ReferenceStatistics(level, &mean, &norm);
    EXPECT_NEAR(data.templMean[i][0], mean, 1e-9);
    EXPECT_NEAR(data.templNorm[i], norm, 1e-6 * norm);
    // Exact equality is fair here: the product of two small integers is exact in double, and the
    // same division gives the same bits.
    EXPECT_EQ(data.invArea[i], 1.0 / (static_cast<double>(level.rows) * level.cols));
    EXPECT_FALSE(data.isFlat[i]);
  }
  EXPECT_EQ(templ.size(), cv::Size(70, 45));  // the input is only read
}

// The weights of pyrDown sum to one, so a uniform image stays uniform at the same grey when
// reduced. That is why the norm and mean can be compared exactly on the second level too.
TEST(LearnPattern, UniformTemplateIsFlatOnEveryLevel) {
  for (const int grey : {0, 127, 128, 255}) {
    SCOPED_TRACE(grey);
    const s_TemplData data = Learn(cv::Mat(32, 32, CV_8UC1, cv::Scalar(grey)));
    ASSERT_EQ(data.templPyramid.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_TRUE(data.isFlat[i]);
      EXPECT_EQ(data.templNorm[i], 0.0);
      EXPECT_EQ(data.templMean[i][0], grey);
    }
    EXPECT_EQ(data.borderColor, grey < 128 ? 255 : 0);
  }
}

TEST(LearnPattern, BorderColourIsWhiteOnlyBelowAMeanOf128) {
  // Half 100, half 156: a mean of exactly 128.0. One pixel one level darker
  // brings it to 128 - 1/256.
  cv::Mat exact(16, 16, CV_8UC1, cv::Scalar(100));
  exact(cv::Rect(0, 0, 16, 8)).setTo(156);
  cv::Mat below = exact.clone();
  below.at<uint8_t>(0, 0) = 155;
  cv::Mat above = exact.clone();
  above.at<uint8_t>(15, 15) = 101;
  EXPECT_EQ(Learn(exact).borderColor, 0);
  EXPECT_EQ(Learn(below).borderColor, 255);
  EXPECT_EQ(Learn(above).borderColor, 0);
}

TEST(SetTemplate, RelearningASmallerTemplateLeavesOneEntryPerList) {
  PatternMatcher matcher{MatcherParam()};
  ASSERT_EQ(matcher.setTemplate(TexturedScene(64, 64, 1)), 0);
  ASSERT_EQ(matcher.templData.templPyramid.size(), 3u);
  const cv::Mat small = TexturedScene(16, 16, 2);
  // Going from three levels to one exposes lists that are appended to without being cleared: they
  // would hold four entries, with the old 64 x 64 level still at index 0.
  ASSERT_EQ(matcher.setTemplate(small), 0);
  const s_TemplData& data = matcher.templData;
  EXPECT_TRUE(data.isLearned);
  EXPECT_EQ(data.templPyramid.size(), 1u);
  EXPECT_EQ(data.templMean.size(), 1u);
  EXPECT_EQ(data.templNorm.size(), 1u);
  EXPECT_EQ(data.invArea.size(), 1u);
  EXPECT_EQ(data.isFlat.size(), 1u);
  EXPECT_EQ(cv::norm(data.templPyramid[0], small, cv::NORM_INF), 0.0);
  EXPECT_EQ(data.invArea[0], 1.0 / 256);
}

TEST(SetTemplate, KeepsAPrivateCopyOfTheImage) {
  PatternMatcher matcher{MatcherParam()};
  cv::Mat templ = TexturedScene(20, 20, 6);
  const cv::Mat original = templ.clone();
  ASSERT_EQ(matcher.setTemplate(templ), 0);
  // setTo writes into the existing buffer, so a matcher that had kept just a cv::Mat header would
  // now see a black image. The comparison therefore needs the clone taken beforehand.
  templ.setTo(0);
  EXPECT_EQ(cv::norm(matcher.templateImage, original, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(matcher.templData.templPyramid[0], original, cv::NORM_INF), 0.0);
}

TEST(SetTemplate, RefusedImagesKeepTheEarlierTemplateInForce) {
  const cv::Mat scene = TexturedScene(120, 100, 12);
  const cv::Mat earlier = scene(cv::Rect(40, 30, 24, 20)).clone();
  struct Case {
    const char* what;
    cv::Mat image;
    int code;
  } cases[] = {
      {"no pixels", cv::Mat(), -1},
      {"no rows", cv::Mat(0, 12, CV_8UC1), -1},
      {"three channels", cv::Mat(20, 20, CV_8UC3, cv::Scalar(1, 2, 3)), -2},
      {"two channels", cv::Mat(20, 20, CV_8UC2, cv::Scalar(9, 9)), -2},
      {"three float channels", cv::Mat(8, 8, CV_32FC3, cv::Scalar(0.5)), -2},
      {"16-bit samples", cv::Mat(20, 20, CV_16UC1, cv::Scalar(300)), -2},
      {"one float channel", cv::Mat(20, 20, CV_32FC1, cv::Scalar(0.5)), -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PatternMatcher matcher{MatcherParam()};
    ASSERT_EQ(matcher.setTemplate(earlier), 0);
    EXPECT_EQ(matcher.setTemplate(c.image), c.code);
    EXPECT_TRUE(matcher.templData.isLearned);
    ASSERT_EQ(matcher.templateImage.size(), earlier.size());
    EXPECT_EQ(cv::norm(matcher.templateImage, earlier, cv::NORM_INF), 0.0);
    // 24 x 20 is 480 pixels, above 256, and a quarter of it is 120, so the earlier template has
    // two levels.
    ASSERT_EQ(matcher.templData.templPyramid.size(), 2u);
    EXPECT_EQ(cv::norm(matcher.templData.templPyramid[0], earlier, cv::NORM_INF), 0.0);

    // The search still looks for the earlier template.
    std::vector<tagMatcherTarget> targets;
    ASSERT_GE(matcher.match(scene, tagRect32S{0, 0, scene.cols, scene.rows}, targets), 1);
    EXPECT_GT(targets[0].score, 0.999f);
    // The template was cut at corner (40, 30) and measures 24 x 20; the reported centre is the
    // corner plus half the size, (52, 40).
    EXPECT_NEAR(targets[0].centerX, 40 + 12.f, 1e-3);
    EXPECT_NEAR(targets[0].centerY, 30 + 10.f, 1e-3);
  }
}

// A template without contrast would score every placement alike: it is
// refused, and the earlier template is dropped with it, so that no search
// reports a target until a template with contrast is set. One pixel of
// difference is contrast enough.
TEST(SetTemplate, FlatTemplateIsRefusedAndLeavesNoTemplate) {
  const cv::Mat scene = TexturedScene(120, 100, 12);
  const cv::Mat earlier = scene(cv::Rect(40, 30, 24, 20)).clone();
  cv::Mat onePixel(16, 16, CV_8UC1, cv::Scalar(77));
  // The mean becomes 77 + 1/256 and the squared deviations sum to 1 - 1/256, a norm of about
  // 0.998. At 256 pixels there is no second level, where smoothing and rounding could wipe out so
  // small a difference.
  onePixel.at<uint8_t>(9, 4) = 78;
  struct Case {
    const char* what;
    cv::Mat image;
    int code;
  } cases[] = {
      {"one pixel", cv::Mat(1, 1, CV_8UC1, cv::Scalar(5)), -4},
      {"black", cv::Mat(16, 16, CV_8UC1, cv::Scalar(0)), -4},
      {"grey, two levels", cv::Mat(32, 32, CV_8UC1, cv::Scalar(128)), -4},
      {"white, elongated", cv::Mat(3, 100, CV_8UC1, cv::Scalar(255)), -4},
      {"one pixel differs", onePixel, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case needs its own matcher, because a flat template also discards the one learned
    // before it.
    PatternMatcher matcher{MatcherParam()};
    ASSERT_EQ(matcher.setTemplate(earlier), 0);
    EXPECT_EQ(matcher.setTemplate(c.image), c.code);
    std::vector<tagMatcherTarget> targets;
    const int found = matcher.match(scene, tagRect32S{0, 0, scene.cols, scene.rows}, targets);
    if (c.code == 0) {
      EXPECT_TRUE(matcher.templData.isLearned);
      continue;
    }
    EXPECT_FALSE(matcher.templData.isLearned);
    EXPECT_TRUE(matcher.templateImage.empty());
    EXPECT_TRUE(matcher.templData.templPyramid.empty());
    EXPECT_EQ(found, -5);
    EXPECT_TRUE(targets.empty());
  }
}

// A matcher moved from holds no workspace: it refuses templates and searches
// with its own codes, whether it was moved into a new matcher or over one.
TEST(SetTemplate, MatcherMovedFromRefusesTemplatesAndSearches) {
  const cv::Mat scene = TexturedScene(120, 100, 12);
  const cv::Mat templ = scene(cv::Rect(40, 30, 24, 20)).clone();
  const tagRect32S rect{0, 0, scene.cols, scene.rows};
  const auto expectRefusals = [&](PatternMatcher& from, PatternMatcher& to) {
    // The list starts with three entries so that the check for emptiness proves that a refused
    // search clears what the caller passed in.
    std::vector<tagMatcherTarget> targets(3);
    EXPECT_EQ(from.match(scene, rect, targets), -8);
    EXPECT_TRUE(targets.empty());
    EXPECT_EQ(from.setTemplate(templ), -5);
    // Searching again after the refused setTemplate shows that the attempt did not bring the
    // matcher back to life: the code is still -8, not that of a missing template.
    EXPECT_EQ(from.match(scene, rect, targets), -8);
    // The matcher moved to searches with the template.
    ASSERT_GE(to.match(scene, rect, targets), 1);
    EXPECT_GT(targets[0].score, 0.999f);
  };
  {
    SCOPED_TRACE("moved into a new matcher");
    PatternMatcher from{MatcherParam()};
    ASSERT_EQ(from.setTemplate(templ), 0);
    PatternMatcher to(std::move(from));
    expectRefusals(from, to);
  }
  {
    SCOPED_TRACE("moved over another");
    PatternMatcher from{MatcherParam()};
    ASSERT_EQ(from.setTemplate(templ), 0);
    // This target is fully constructed before the assignment, so the move has to replace existing
    // state, unlike the constructor case above.
    PatternMatcher to{MatcherParam()};
    to = std::move(from);
    expectRefusals(from, to);
  }
}
