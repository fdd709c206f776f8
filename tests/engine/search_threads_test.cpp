// A search spread over several threads reports the same bytes as on the
// caller's thread alone, and the thread count stays within its range.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::TexturedScene;

namespace {

// Each call builds a fresh matcher, so no state passes between thread counts. EXPECT is used
// because gtest's ASSERT macros need a function returning void.
std::vector<tagMatcherTarget> Search(int threads, const MatcherParam& param, const cv::Mat& templ,
                                     const cv::Mat& image) {
  PatternMatcher matcher(param);
  matcher.setSearchThreads(threads);
  EXPECT_EQ(matcher.setTemplate(templ), 0);
  std::vector<tagMatcherTarget> targets;
  // Twice, so that buffers left by the first search are reused by the second.
  matcher.match(image, tagRect32S{3, 4, image.cols, image.rows}, targets);
  matcher.match(image, tagRect32S{3, 4, image.cols, image.rows}, targets);
  return targets;
}

}  // namespace

// The template is cut from the unturned scene and searched for in a copy turned by 61 degrees
// about a point between pixels.
TEST(SearchThreads, EveryThreadCountGivesTheSameTargets) {
  const cv::Mat scene = TexturedScene(420, 420, 91);
  cv::Mat turned;
  cv::warpAffine(scene, turned, cv::getRotationMatrix2D(cv::Point2f(210.4f, 205.2f), 61.0, 1.0), scene.size(),
                 cv::INTER_LINEAR, cv::BORDER_REFLECT);
  struct Case {
    int side;
    double tolerance;
    int maxTargets;
  } cases[] = {{16, 180, 6}, {32, 180, 6}, {32, 30, 0}, {48, 90, 20}, {64, 0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " px, tolerance " << c.tolerance);
    MatcherParam param;
    param.maxTargets = c.maxTargets;
    param.maxOverlap = 0.1;
    param.minScore = 0.4;
    param.toleranceAngle = c.tolerance;
    const cv::Mat templ = scene(cv::Rect(210 - c.side / 2, 205 - c.side / 2, c.side, c.side)).clone();
    // The window is six template sides wide around the template's centre. For side 64 it spans
    // columns 18..401 and rows 13..396, inside the 420 x 420 scene; a much larger side would leave
    // it.
    const cv::Mat image = turned(cv::Rect(210 - 3 * c.side, 205 - 3 * c.side, 6 * c.side, 6 * c.side)).clone();
    const std::vector<tagMatcherTarget> alone = Search(1, param, templ, image);
    // Without this, two empty results would count as equal.
    ASSERT_GE(alone.size(), 1u);
    for (const int threads : {2, 3, 4, 8}) {
      const std::vector<tagMatcherTarget> spread = Search(threads, param, templ, image);
      ASSERT_EQ(spread.size(), alone.size()) << threads << " threads";
      // The byte comparison demands the same order and bit-identical numbers, not just close ones.
      // The size check before it keeps memcmp within both arrays.
      EXPECT_EQ(std::memcmp(spread.data(), alone.data(), alone.size() * sizeof(tagMatcherTarget)), 0)
          << threads << " threads";
    }
  }
}

TEST(SearchThreads, OneMatcherKeepsItsTargetsAcrossCountsAndMoves) {
  const cv::Mat scene = TexturedScene(240, 240, 17);
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.minScore = 0.4;
  param.toleranceAngle = 180;
  const cv::Mat templ = scene(cv::Rect(100, 90, 32, 32)).clone();
  const std::vector<tagMatcherTarget> alone = Search(1, param, templ, scene);
  ASSERT_GE(alone.size(), 1u);
  // This must equal the rect used in Search, whose targets are the reference for the byte
  // comparison.
  const tagRect32S rect{3, 4, scene.cols, scene.rows};
  // A failed ASSERT leaves only this lambda, so the later steps still run and report under their
  // own names.
  const auto expectAlone = [&](PatternMatcher& matcher, const char* step) {
    std::vector<tagMatcherTarget> targets;
    matcher.match(scene, rect, targets);
    ASSERT_EQ(targets.size(), alone.size()) << step;
    EXPECT_EQ(std::memcmp(targets.data(), alone.data(), alone.size() * sizeof(tagMatcherTarget)), 0) << step;
  };
  PatternMatcher matcher(param);
  ASSERT_EQ(matcher.setTemplate(templ), 0);
  // The threads kept between searches follow the count, up and down.
  for (const int threads : {4, 2, 4, 1, 3}) {
    matcher.setSearchThreads(threads);
    expectAlone(matcher, "count changed");
  }
  // Moves carry the threads along; the matcher moved over drops its own.
  PatternMatcher moved(std::move(matcher));
  // The source of the move is not used again; the template and the last count, 3, are expected to
  // come along without another setTemplate.
  expectAlone(moved, "moved");
  PatternMatcher other(param);
  other.setSearchThreads(2);
  ASSERT_EQ(other.setTemplate(templ), 0);
  // This search runs first so that the matcher has its own two-thread state in use when the
  // assignment replaces it.
  expectAlone(other, "other");
  other = std::move(moved);
  expectAlone(other, "moved over another");
}

TEST(SearchThreads, CountIsClampedToItsRange) {
  // The braces matter: with parentheses this line would declare a function.
  PatternMatcher matcher{MatcherParam()};
  EXPECT_EQ(matcher.searchThreads(), 1);
  const struct {
    int asked, kept;
  } cases[] = {{0, 1},
               {-5, 1},
               {INT_MIN, 1},
               {4, 4},
               {PatternMatcher::kMaxSearchThreads, PatternMatcher::kMaxSearchThreads},
               {INT_MAX, PatternMatcher::kMaxSearchThreads}};
  for (const auto& c : cases) {
    // One matcher serves all cases, so each request must replace the count left by the one before.
    matcher.setSearchThreads(c.asked);
    EXPECT_EQ(matcher.searchThreads(), c.kept) << c.asked;
  }
}
