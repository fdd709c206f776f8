// Work memory of the search belongs to the matcher and follows its needs: a
// huge search does not keep its buffers for the ordinary searches after it,
// nor does a huge process call keep its window image and 16-bit samples.
#include <gtest/gtest.h>

#include <vector>

#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>

#include "support/handle_helpers.h"

#include "matcher/frame_region.h"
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

namespace {

// Bytes a handle holds between calls for the frames: its window image and
// its 16-bit samples.
size_t FrameBytesHeld(const corvina_test::Handle& h) {
  return h->windowImage.total() + h->sampleCapacity * sizeof(uint16_t);
}
size_t SearchBytesHeld(const corvina_test::Handle& h) {
  return static_cast<const PatternMatcher&>(*h).workspace->BytesHeld();
}

void Process(const corvina_test::Handle& h, const corvina_test::FrameBuffer& frame, float cx, float cy, float side) {
  tagObjectStatus status = corvina_test::StatusAt(cx, cy, side, side);
  corvina_test::Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);
  EXPECT_GE(out.record.targetCount, 1);
}

}  // namespace

// One process call over a 2400 x 2400 frame, then ordinary ones in the same
// format or in an 8-bit one (searched in place, without a window image): the
// handle's window image and samples come back to the bytes that the
// ordinary calls alone leave it, and its search buffers to those within the
// work buffers' rule (buffers of up to WorkBuffer::kKeptBytes stay).
TEST(WorkBuffers, AHugeProcessCallDoesNotPinItsWindowOrSamples) {
  const cv::Mat scene = TexturedScene(2400, 2400, 5);
  const cv::Mat normalScene = scene(cv::Rect(0, 0, 320, 240)).clone();
  const tagRect32S templ{100, 90, 32, 32};
  const struct {
    int32_t huge, normal;
  } sequences[] = {{PIXEL_FMT_Y16, PIXEL_FMT_Y16}, {PIXEL_FMT_RGB24, PIXEL_FMT_Y8}, {PIXEL_FMT_Y16, PIXEL_FMT_Y8}};
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(testing::Message() << "huge call in format " << sequence.huge << ", then " << sequence.normal);
    const corvina_test::FrameBuffer huge(scene, sequence.huge), normal(normalScene, sequence.normal);
    const auto ordinaryCalls = [&](const corvina_test::Handle& h) {
      for (int call = 0; call < 3; ++call) Process(h, normal, 116, 106, 32 + call);
    };
    corvina_test::Handle steady = corvina_test::CreateHandle();
    Matcher_SetTemplate(steady.get(), normal.frame(), templ);
    ordinaryCalls(steady);

    corvina_test::Handle h = corvina_test::CreateHandle();
    Matcher_SetTemplate(h.get(), huge.frame(), templ);
    Process(h, huge, 1200, 1200, 2400 / 7.f);
    EXPECT_GT(FrameBytesHeld(h), 10 * FrameBytesHeld(steady));
    Matcher_SetTemplate(h.get(), normal.frame(), templ);
    ordinaryCalls(h);
    EXPECT_EQ(FrameBytesHeld(h), FrameBytesHeld(steady));
    EXPECT_LE(SearchBytesHeld(h), SearchBytesHeld(steady) + WorkBuffer<uint8_t>::kKeptBytes);
  }
}
