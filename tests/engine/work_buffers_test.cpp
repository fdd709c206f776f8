// Work memory of the search belongs to the matcher and follows its needs: a
// huge search does not keep its buffers for the ordinary searches after it.
#include <gtest/gtest.h>

#include <vector>

#include <corvina/pattern_matcher.h>

#include "matching/search_workspace.h"
#include "matching/work_buffers.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::TexturedScene;

namespace {

PatternMatcher TemplatedMatcher(const cv::Mat& scene) {
  PatternMatcher matcher{MatcherParam()};
  EXPECT_EQ(matcher.setTemplate(scene(cv::Rect(100, 90, 32, 32)).clone()), 0);
  return matcher;
}

}  // namespace

TEST(WorkBuffers, AHugeSearchDoesNotPinItsMemoryForLaterSearches) {
  const cv::Mat huge = TexturedScene(2400, 2400, 5);
  const cv::Mat normal = huge(cv::Rect(0, 0, 224, 224)).clone();
  std::vector<tagMatcherTarget> targets;

  PatternMatcher steady = TemplatedMatcher(huge);
  ASSERT_GE(steady.match(normal, tagRect32S{}, targets), 1);
  const size_t steadyBytes = steady.workspace->BytesHeld();
  EXPECT_GT(steadyBytes, 0u);

  PatternMatcher matcher = TemplatedMatcher(huge);
  ASSERT_GE(matcher.match(huge, tagRect32S{}, targets), 1);
  const size_t hugeBytes = matcher.workspace->BytesHeld();
  EXPECT_GT(hugeBytes, 50 * steadyBytes);
  for (int call = 0; call < 3; ++call) {
    ASSERT_GE(matcher.match(normal, tagRect32S{}, targets), 1);
    EXPECT_EQ(matcher.workspace->BytesHeld(), steadyBytes) << call;
  }
}

TEST(WorkBuffers, GrowToTheLargestRequestAndShrinkOnlyFarAboveIt) {
  WorkBuffer<double> buffer;
  const size_t big = 4 * WorkBuffer<double>::kKeptBytes / sizeof(double);
  buffer.Get(big);
  buffer.Trim();
  EXPECT_EQ(buffer.BytesHeld(), big * sizeof(double));  // the call needed it all

  // A call that needs a quarter keeps the buffer; one that needs less cuts it.
  buffer.Get(big / 4);
  buffer.Trim();
  EXPECT_EQ(buffer.BytesHeld(), big * sizeof(double));
  buffer.Get(10);
  buffer.Get(100);
  buffer.Trim();
  EXPECT_EQ(buffer.BytesHeld(), 100 * sizeof(double));

  // Below the kept size nothing is given back.
  buffer.Get(1000);
  buffer.Trim();
  buffer.Get(1);
  buffer.Trim();
  EXPECT_EQ(buffer.BytesHeld(), 1000 * sizeof(double));
}
