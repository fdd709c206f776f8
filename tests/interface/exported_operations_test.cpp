// The exported operations end to end, as a tracking application calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <opencv2/imgproc.hpp>

#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>

#include "matcher/build_info.h"
#include "matcher/frame_region.h"
#include "support/handle_helpers.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::CreateHandle;
using corvina_test::FrameBuffer;
using corvina_test::Handle;
using corvina_test::Output;
using corvina_test::StatusAt;
using corvina_test::TexturedScene;

namespace {

tagRect32S Rect(int x, int y, int w, int h) { return tagRect32S{x, y, w, h}; }

using corvina_test::kPixelFormats;

}  // namespace

// The window is seven times the object size with its corner at centre minus half of that, each
// value truncated to an integer. For the first case 7 x 10 = 70 wide, and x = 100 - 35 = 65; 7 x 6
// = 42 high, and y = 80 - 21 = 59.
TEST(SearchWindow, SevenObjectSizesCentredOnTheObject) {
  // The third case fixes the order of the steps: half the width is taken before truncation, so x =
  // 100 - 38.15 = 61.85 becomes 61. Halving the truncated width 76 would give 62. A size of zero
  // is accepted and yields an empty window.
  struct Case {
    float cx, cy, w, h;
    tagRect32S expected;
  } cases[] = {
      {100.f, 80.f, 10.f, 6.f, {65, 59, 70, 42}},
      {10.2f, 5.0f, 4.f, 4.f, {-3, -9, 28, 28}},      // -3.8 truncates toward zero
      {100.f, 100.f, 10.9f, 10.f, {61, 65, 76, 70}},  // 76.3 truncated
      {0.f, 0.f, 0.f, 0.f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " " << c.w << "x" << c.h);
    // Value-initialised, so a field the function leaves unwritten reads as 0 and fails in the
    // cases that expect something else.
    tagRect32S window{};
    ASSERT_TRUE(SearchWindowFromStatus(StatusAt(c.cx, c.cy, c.w, c.h), &window));
    EXPECT_EQ(window.x, c.expected.x);
    EXPECT_EQ(window.y, c.expected.y);
    EXPECT_EQ(window.width, c.expected.width);
    EXPECT_EQ(window.height, c.expected.height);
  }
}

// Converting a NaN, an infinity or an out-of-range float to int is undefined in C++, so such a
// status has to be refused before the conversion. 3e9 is finite but lies above the 32-bit maximum
// of 2147483647, and a height of 1e30 is too large even before it is multiplied by seven.
TEST(SearchWindow, RefusesStatusesWithoutAWindowInIntegers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const tagObjectStatus cases[] = {StatusAt(nan, 10, 8, 8),  StatusAt(10, inf, 8, 8),  StatusAt(10, 10, -inf, 8),
                                   StatusAt(10, 10, 8, nan), StatusAt(3e9f, 10, 8, 8), StatusAt(10, 10, 1e30f, 8)};
  for (const tagObjectStatus& status : cases) {
    tagRect32S window{};
    EXPECT_FALSE(SearchWindowFromStatus(status, &window));
  }
}

// These values are the contract of a handle nobody has configured. The settings tests expect the
// same numbers back through the settings record, so a changed default has to be changed in both
// places.
TEST(Create, BuildsAPatternMatcherWithTheFixedSettings) {
  Handle h = CreateHandle();
  ASSERT_NE(h, nullptr);
  // The handle is typed as the root interface; the cast yields null if Matcher_Create ever builds
  // another class. Tests below use static_cast on handles and rely on this.
  auto* matcher = dynamic_cast<PatternMatcher*>(h.get());
  ASSERT_NE(matcher, nullptr);
  EXPECT_TRUE(matcher->isInited());
  EXPECT_EQ(matcher->param.matcherType, 0);
  EXPECT_EQ(matcher->param.maxTargets, 6);
  EXPECT_EQ(matcher->param.minScore, 0.5);
  // Compared exactly with the double 0.1. A value that had passed through the float 0.1f would
  // differ in its low bits and fail here.
  EXPECT_EQ(matcher->param.maxOverlap, 0.1);
  EXPECT_EQ(matcher->param.toleranceAngle, 0.0);
  EXPECT_EQ(matcher->param.minReducedArea, 256.0);
  // The buffer for 16-bit samples exists from creation on; a larger window makes it grow later.
  EXPECT_NE(h->sampleBuffer, nullptr);
  EXPECT_EQ(h->sampleCapacity, kInitialSampleCapacity);
}

class ExportedSearch : public testing::TestWithParam<int32_t> {
 protected:
  // Runs before every test of the suite, so each format and each test starts with a handle that
  // has learned no template.
  void SetUp() override {
    scene = TexturedScene(320, 240, 7);
    handle = CreateHandle();
  }
  cv::Mat scene;
  Handle handle;
};

// The template's centre starts at (156, 112) and moves with the content to (165, 107). The status
// says (155, 113), so the answer has to come from the search and not from the status.
TEST_P(ExportedSearch, FindsTheTemplateAtItsExactCentre) {
  FrameBuffer first(scene, GetParam());
  // The block pasted below reaches 20 pixels or more beyond this rectangle on each side, so the
  // moved template keeps its surroundings.
  const tagRect32S rect = Rect(140, 100, 32, 24);
  Matcher_SetTemplate(handle.get(), first.frame(), rect);

  // The same content moved by (+9, -5) in a later frame.
  cv::Mat later = TexturedScene(320, 240, 99);
  corvina_test::Paste(later, scene(cv::Rect(120, 80, 72, 64)), 129, 75);
  FrameBuffer next(later, GetParam());
  next.frame().stride0 *= 3;  // strides are ignored: rows are width pixels apart
  // Gives a window of 224 x 168 from (43, 29), which lies wholly inside the 320 x 240 frame and
  // holds the moved template.
  tagObjectStatus status = StatusAt(155.f, 113.f, 32.f, 24.f);
  Output out;
  Matcher_Process(handle.get(), next.frame(), &status, &out.record);

  // Fatal on purpose: without a match, targets[0] holds no result to look at.
  ASSERT_GE(out.record.targetCount, 1);
  const tagMatcherTarget& best = out.targets[0];
  EXPECT_EQ(best.valid, 1);
  EXPECT_GT(best.score, 0.9f);
  // The centre is the left edge plus half the width, 149 + 16 = 165, and not the middle of the
  // pixel grid, which would be 164.5.
  EXPECT_NEAR(best.centerX, 140 + 9 + 16.f, 1e-3);
  EXPECT_NEAR(best.centerY, 100 - 5 + 12.f, 1e-3);
  EXPECT_EQ(best.width, 32);
  EXPECT_EQ(best.height, 24);
  // Negative zero compares equal to zero, so this line accepts either sign and the signbit check
  // after it pins the sign. Tests that compare records byte by byte depend on that sign staying
  // the same.
  EXPECT_EQ(best.angle, 0.f);
  EXPECT_TRUE(std::signbit(best.angle));  // the negation of angle 0
  // Records past the reported count belong to the caller and must keep what they held before the
  // call.
  EXPECT_TRUE(out.UntouchedFrom(out.record.targetCount));
}

// Checks the raw bytes because padding is invisible through the fields. Records with defined bytes
// everywhere are what lets other tests compare results with memcmp or a digest.
TEST_P(ExportedSearch, RecordsAreWrittenWholeWithZeroesOutsideTheFields) {
  FrameBuffer frame(scene, GetParam());
  Matcher_SetTemplate(handle.get(), frame.frame(), Rect(60, 50, 20, 20));
  tagObjectStatus status = StatusAt(70.f, 60.f, 20.f, 20.f);
  Output out;
  Matcher_Process(handle.get(), frame.frame(), &status, &out.record);
  ASSERT_GE(out.record.targetCount, 1);
  for (int i = 0; i < out.record.targetCount; ++i) {
    // Viewing an object through unsigned bytes is permitted by the aliasing rules, so the padding
    // can be read this way.
    const auto* b = reinterpret_cast<const uint8_t*>(&out.targets[i]);
    EXPECT_EQ(b[0], 1);
    // Byte 0 is the valid flag. The ranges these loops leave out, such as 8 to 19 and 48 to 51,
    // may hold field values that differ from match to match.
    for (int k = 1; k < 8; ++k) EXPECT_EQ(b[k], 0) << "byte " << k;
    for (int k = 20; k < 48; ++k) EXPECT_EQ(b[k], 0) << "byte " << k;
    for (int k = 52; k < 60; ++k) EXPECT_EQ(b[k], 0) << "byte " << k;
    EXPECT_EQ(out.targets[i].reserved, 0);
  }
  // Only targetCount and the records are written.
  for (int k = 0; k < 80; ++k) EXPECT_EQ(out.record.callerData0[k], 0xCD);
  EXPECT_EQ(out.record.targets, out.targets);
}

// Creates one run of each TEST_P above per pixel format; without it none of them would run. A
// format added to kPixelFormats is covered here with no further change.
INSTANTIATE_TEST_SUITE_P(AllFormats, ExportedSearch, testing::ValuesIn(kPixelFormats));

// The window itself is valid here, so the missing template alone accounts for the empty result.
// The count still has to be written, since a caller reads it to know how many records to use.
TEST(Process, BeforeAnyTemplateReportsNothingAndLeavesTheArray) {
  Handle h = CreateHandle();
  FrameBuffer frame(TexturedScene(200, 150, 3), PIXEL_FMT_Y8);
  tagObjectStatus status = StatusAt(100.f, 75.f, 16.f, 16.f);
  Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);
  EXPECT_EQ(out.record.targetCount, 0);
  EXPECT_TRUE(out.UntouchedFrom(0));
}

// NV12 starts with the same luma plane as Y8, so the whole search has to agree, down to the bits
// of the scores.
TEST(Process, LumaOfNv12AndY8GiveTheSameMatches) {
  const cv::Mat scene = TexturedScene(256, 200, 11);
  tagMatcherTarget found[2][8];
  int counts[2];
  const int32_t formats[2] = {PIXEL_FMT_Y8, PIXEL_FMT_YUV420SP};
  for (int f = 0; f < 2; ++f) {
    Handle h = CreateHandle();
    FrameBuffer frame(scene, formats[f]);
    Matcher_SetTemplate(h.get(), frame.frame(), Rect(100, 90, 24, 24));
    tagObjectStatus status = StatusAt(110.f, 100.f, 24.f, 24.f);
    Output out;
    Matcher_Process(h.get(), frame.frame(), &status, &out.record);
    counts[f] = out.record.targetCount;
    // The Output ends with each pass of the loop, so its records are copied out for the comparison
    // after it.
    std::memcpy(found[f], out.targets, sizeof found[f]);
  }
  ASSERT_GT(counts[0], 0);
  // Equal counts come first: the memcmp below takes its length from counts[0] and would otherwise
  // compare records that one of the two searches did not report.
  ASSERT_EQ(counts[0], counts[1]);
  // Byte comparison is meaningful because the padding of reported records is zero, and it also
  // tells -0 from 0.
  EXPECT_EQ(std::memcmp(found[0], found[1], counts[0] * sizeof(tagMatcherTarget)), 0);
}

// All eight copies lie inside the window, so the limit of six targets decides the count. The copy
// without noise has to come first.
TEST(Process, SeveralInstancesComeBestFirstAndAtMostSix) {
  // Eight copies of one patch, each slightly differently degraded, on a flat
  // noisy background inside one window.
  cv::Mat scene = TexturedScene(400, 400, 5);
  const cv::Mat patch = TexturedScene(16, 16, 77);
  cv::Mat background(400, 400, CV_8UC1, cv::Scalar(128));
  // A fixed seed makes the noise, and with it the order of the scores, repeatable.
  cv::RNG rng(1);
  const cv::Point spots[8] = {{130, 130}, {170, 130}, {210, 130}, {250, 130},
                              {130, 200}, {170, 200}, {210, 200}, {250, 200}};
  for (int i = 0; i < 8; ++i) {
    cv::Mat copy = patch.clone();
    cv::Mat noise(16, 16, CV_8SC1);
    // The upper bound of the fill is exclusive. Copy 0 draws from [0, 1) and stays exact, copy 1
    // gets -2 to 2, and copy 7 gets -14 to 14.
    rng.fill(noise, cv::RNG::UNIFORM, -2 * i, 2 * i + 1);
    // Adding signed noise to unsigned pixels mixes two types, so OpenCV needs the result type
    // named; values outside 0 to 255 saturate instead of wrapping.
    cv::add(copy, noise, copy, cv::noArray(), CV_8U);
    corvina_test::Paste(background, copy, spots[i].x, spots[i].y);
  }
  corvina_test::Paste(background, patch, 60, 60);  // the template's source, outside the window
  Handle h = CreateHandle();
  FrameBuffer frame(background, PIXEL_FMT_Y8);
  Matcher_SetTemplate(h.get(), frame.frame(), Rect(60, 60, 16, 16));
  // The status size need not match the 16 x 16 template; 30 x 20 is chosen for the window it
  // yields. Its left edge at 95 keeps out the source patch, which ends at column 75 and would tie
  // with copy 0.
  tagObjectStatus status = StatusAt(200.f, 172.f, 30.f, 20.f);  // window 210 x 140 from (95, 102)
  Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);

  ASSERT_EQ(out.record.targetCount, 6);
  // Neighbours may have equal scores, so the order is checked as non-increasing.
  for (int i = 1; i < 6; ++i) EXPECT_GE(out.targets[i - 1].score, out.targets[i].score);
  EXPECT_NEAR(out.targets[0].centerX, 130 + 8.f, 1e-3);  // the undegraded copy
  EXPECT_NEAR(out.targets[0].centerY, 130 + 8.f, 1e-3);
  EXPECT_TRUE(out.UntouchedFrom(6));
}

// A refused call has no return value to tell the caller, so the rule is checked on the stored
// template: its size and pixels must be those learned by the first call.
TEST(SetTemplate, RegionsWithNothingToLearnKeepThePreviousTemplate) {
  const cv::Mat scene = TexturedScene(200, 160, 21);
  FrameBuffer frame(scene, PIXEL_FMT_Y8);
  struct Case {
    const char* what;
    tagRect32S rect;
    int32_t format;
  } cases[] = {
      {"zero width", Rect(50, 50, 0, 20), PIXEL_FMT_Y8},
      {"wholly right of the frame", Rect(300, 50, 20, 20), PIXEL_FMT_Y8},
      {"wholly above the frame", Rect(50, -40, 20, 20), PIXEL_FMT_Y8},
      {"unsupported pixel format", Rect(10, 10, 20, 20), 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = CreateHandle();
    Matcher_SetTemplate(h.get(), frame.frame(), Rect(80, 60, 20, 20));
    // A deep copy is needed: a plain Mat assignment shares the pixels, so a template overwritten
    // in place would compare equal to itself.
    const cv::Mat before = static_cast<PatternMatcher*>(h.get())->templateImage.clone();
    // Copies the frame record and not the pixels, so the second call sees the same image under
    // another format.
    _qv_video_frame_s other = frame.frame();
    other.pixelFormat = c.format;
    Matcher_SetTemplate(h.get(), other, c.rect);
    const cv::Mat after = static_cast<PatternMatcher*>(h.get())->templateImage;
    // cv::norm throws on images of different size, so the size check has to come first and stop
    // the test.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(cv::norm(after, before, cv::NORM_INF), 0.0);
  }
}

// Unlike a zero width, which is ignored, a negative width lets OpenCV's exception pass through the
// exported call. Callers that compute rectangles have to expect it.
TEST(SetTemplate, NegativeSizeRaisesTheImageError) {
  Handle h = CreateHandle();
  FrameBuffer frame(TexturedScene(64, 64, 1), PIXEL_FMT_Y8);
  EXPECT_THROW(Matcher_SetTemplate(h.get(), frame.frame(), Rect(10, 10, -5, 8)), cv::Exception);
}

// The rectangle is cut to the frame and not padded: columns -6 to 13 leave 14, and a template
// smaller than the requested 20 x 30 is learned.
TEST(SetTemplate, LearnsTheInFrameBlockAtItsOwnSize) {
  const cv::Mat scene = TexturedScene(120, 100, 8);
  for (const int32_t format : kPixelFormats) {
    SCOPED_TRACE(format);
    Handle h = CreateHandle();
    FrameBuffer frame(scene, format);
    Matcher_SetTemplate(h.get(), frame.frame(), Rect(-6, 90, 20, 30));
    const cv::Mat templ = static_cast<PatternMatcher*>(h.get())->templateImage;
    EXPECT_EQ(templ.cols, 14);  // columns 0..13
    EXPECT_EQ(templ.rows, 9);   // rows 90..98: the extractor keeps the last row out
    // 16-bit samples are mapped to grey levels instead of being copied, so for Y16 the size alone
    // is compared.
    if (format != PIXEL_FMT_Y16) {
      EXPECT_EQ(cv::norm(templ, scene(cv::Rect(0, 90, 14, 9)), cv::NORM_INF), 0.0);
    }
  }
}

// Matches are reported in frame coordinates, so an offset in this step would shift every result
// near a frame edge. In the first case columns -10 to 39 leave 40 in the frame, and they start at
// column 10 of the window.
TEST(Process, WindowReachingOutsideTheFrameHoldsFramePixelsAtTheirPlaces) {
  // The in-frame block of each window and where it lands in the window. On
  // the right and bottom edges the extractor's end clamp keeps the frame's
  // last column and row out. Blocks as wide as their window (the last three)
  // are extracted in place.
  struct Case {
    tagRect32S window;
    cv::Rect block;
    cv::Point at;
  } cases[] = {{Rect(-10, -7, 50, 40), cv::Rect(0, 0, 40, 33), cv::Point(10, 7)},
               {Rect(80, 70, 30, 20), cv::Rect(80, 70, 19, 9), cv::Point(0, 0)},
               {Rect(10, -7, 30, 40), cv::Rect(10, 0, 30, 33), cv::Point(0, 7)},
               {Rect(10, 60, 30, 30), cv::Rect(10, 60, 30, 19), cv::Point(0, 0)},
               {Rect(10, 10, 30, 20), cv::Rect(10, 10, 30, 20), cv::Point(0, 0)}};
  const cv::Mat scene = TexturedScene(100, 80, 4);
  for (const int32_t format : {PIXEL_FMT_Y8, PIXEL_FMT_RGB24}) {
    Handle h = CreateHandle();
    FrameBuffer frame(scene, format);
    // Shared by all cases of a format, so pixels left from an earlier window would show up where a
    // later one expects zeros.
    cv::Mat window;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.block);
      // ClipToFrame works out which part of the window lies in the frame; CutFrameWindow then
      // fills the window, using the handle's buffer for 16-bit samples. Both need the same frame.
      CutFrameWindow(*h, frame.frame(), ClipToFrame(frame.frame(), c.window), window);
      ASSERT_EQ(window.size(), cv::Size(c.window.width, c.window.height));
      cv::Mat expected(c.window.height, c.window.width, CV_8UC1, cv::Scalar(0));
      scene(c.block).copyTo(expected(cv::Rect(c.at, c.block.size())));
      EXPECT_EQ(cv::norm(window, expected, cv::NORM_INF), 0.0) << "format " << format;
    }
  }
}

// Both windows go through one handle and one Mat, so leftovers from the first could reach the
// second by either route.
TEST(Process, SixteenBitWindowMapsExactlyTheInFrameSamples) {
  // A first window fills the sample buffer with bright samples; a second one
  // that is mostly outside the frame must not see them.
  cv::Mat scene(100, 100, CV_8UC1, cv::Scalar(10));
  scene(cv::Rect(0, 0, 30, 30)).setTo(200);
  Handle h = CreateHandle();
  FrameBuffer frame(scene, PIXEL_FMT_Y16);
  cv::Mat window;
  CutFrameWindow(*h, frame.frame(), ClipToFrame(frame.frame(), Rect(20, 20, 60, 60)), window);
  // This window covers columns and rows -50 to 9, so 10 x 10 samples are in the frame and land at
  // (50, 50).
  CutFrameWindow(*h, frame.frame(), ClipToFrame(frame.frame(), Rect(-50, -50, 60, 60)), window);
  // All ten in-frame rows and columns hold the bright value 200 * 64 + 1000 alone,
  // so they map to one grey level; everything around them is 0.
  const cv::Mat block = window(cv::Rect(50, 50, 10, 10));
  double lo, hi;
  cv::minMaxLoc(block, &lo, &hi);
  // With one sample value the range to be mapped has zero width. It still has to give a level
  // above 0, or the block could not be told from the empty surroundings.
  EXPECT_EQ(lo, hi);
  EXPECT_GT(lo, 0);
  // Exactly the 10 x 10 block: one stale sample anywhere else would raise the count.
  EXPECT_EQ(cv::countNonZero(window), 100);
}

TEST(Process, SixteenBitWindowLargerThanTheInitialBufferGrowsIt) {
  const cv::Mat scene = TexturedScene(800, 700, 13);
  Handle h = CreateHandle();
  FrameBuffer frame(scene, PIXEL_FMT_Y16);
  Matcher_SetTemplate(h.get(), frame.frame(), Rect(380, 330, 100, 90));
  // The window runs from (80, 60) to (780, 690), clear of the frame's last column and row, so all
  // 441000 samples have to fit into the buffer.
  tagObjectStatus status = StatusAt(430.f, 375.f, 100.f, 90.f);  // 700 x 630 window
  Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);
  // The capacity counts samples, not bytes. The first operand is a size_t so that the product is
  // formed in that type.
  EXPECT_GE(h->sampleCapacity, size_t{700} * 630);
  ASSERT_GE(out.record.targetCount, 1);
  EXPECT_NEAR(out.targets[0].centerX, 430.f, 1e-3);
  EXPECT_NEAR(out.targets[0].centerY, 375.f, 1e-3);
}

// The refusal by SearchWindowFromStatus has to reach the caller as an empty result. The template
// is learned, so nothing else explains the zero.
TEST(Process, StatusWithoutAFiniteWindowSearchesNothing) {
  const cv::Mat scene = TexturedScene(160, 120, 2);
  Handle h = CreateHandle();
  FrameBuffer frame(scene, PIXEL_FMT_Y8);
  Matcher_SetTemplate(h.get(), frame.frame(), Rect(60, 40, 20, 20));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const tagObjectStatus& s :
       {StatusAt(nan, 50, 20, 20), StatusAt(70, 50, std::numeric_limits<float>::infinity(), 20)}) {
    tagObjectStatus status = s;
    Output out;
    // A non-zero start value proves that the call writes the count instead of leaving it alone.
    out.record.targetCount = 99;
    Matcher_Process(h.get(), frame.frame(), &status, &out.record);
    EXPECT_EQ(out.record.targetCount, 0);
    EXPECT_TRUE(out.UntouchedFrom(0));
  }
}

// A caller that does not check its handle after a failed create still passes it on, so both
// operations have to accept null, and the count has to be set.
TEST(Process, NullHandleOfAFailedCreateReportsNothing) {
  FrameBuffer frame(TexturedScene(64, 64, 1), PIXEL_FMT_Y8);
  Matcher_SetTemplate(nullptr, frame.frame(), Rect(10, 10, 16, 16));
  tagObjectStatus status = StatusAt(20.f, 20.f, 16.f, 16.f);
  Output out;
  Matcher_Process(nullptr, frame.frame(), &status, &out.record);
  EXPECT_EQ(out.record.targetCount, 0);
  EXPECT_TRUE(out.UntouchedFrom(0));
}

// Each null pointer a caller may pass gives the nothing result: 0 targets
// and no record written, the learned template kept.
TEST(Process, NullPointersReportNothingAndKeepTheTemplate) {
  const cv::Mat scene = TexturedScene(160, 120, 3);
  FrameBuffer frame(scene, PIXEL_FMT_Y8);
  Handle h = CreateHandle();
  Matcher_SetTemplate(h.get(), frame.frame(), Rect(60, 40, 20, 20));
  _qv_video_frame_s noPixels = frame.frame();
  noPixels.data0 = nullptr;
  // Had this call replaced the template, the last search would look for a 30 x 30 block centred on
  // (25, 25) and miss the centre at 70.
  Matcher_SetTemplate(h.get(), noPixels, Rect(10, 10, 30, 30));  // keeps the first template
  tagObjectStatus status = StatusAt(70.f, 50.f, 20.f, 20.f);

  Output noData;
  Matcher_Process(h.get(), noPixels, &status, &noData.record);
  EXPECT_EQ(noData.record.targetCount, 0);
  EXPECT_TRUE(noData.UntouchedFrom(0));
  Output noStatus;
  Matcher_Process(h.get(), frame.frame(), nullptr, &noStatus.record);
  EXPECT_EQ(noStatus.record.targetCount, 0);
  EXPECT_TRUE(noStatus.UntouchedFrom(0));
  Output noTargets;
  // The count has to be 0 here, as a caller would otherwise read records through the null array.
  noTargets.record.targets = nullptr;
  Matcher_Process(h.get(), frame.frame(), &status, &noTargets.record);
  EXPECT_EQ(noTargets.record.targetCount, 0);
  // This call and the next have nothing to report into; they pass by returning.
  Matcher_Process(h.get(), frame.frame(), &status, nullptr);
  Matcher_Create(nullptr);

  Output found;
  // A full search on the same handle shows that none of the calls above disturbed the template: 60
  // + 20 / 2 = 70, with a nearly perfect score.
  Matcher_Process(h.get(), frame.frame(), &status, &found.record);
  ASSERT_GE(found.record.targetCount, 1);
  EXPECT_GT(found.targets[0].score, 0.99f);
  EXPECT_NEAR(found.targets[0].centerX, 70.f, 1e-3);
}

// The window is centred on the template's own place, so only the unknown format keeps it from
// being found. SetTemplate skips such a frame; here the window is filled with zeros, and nothing
// in it reaches the minimum score.
TEST(Process, UnsupportedFormatSearchesAnAllZeroWindow) {
  const cv::Mat scene = TexturedScene(160, 120, 2);
  Handle h = CreateHandle();
  FrameBuffer frame(scene, PIXEL_FMT_Y8);
  Matcher_SetTemplate(h.get(), frame.frame(), Rect(60, 40, 20, 20));
  _qv_video_frame_s unknown = frame.frame();
  unknown.pixelFormat = 7;
  tagObjectStatus status = StatusAt(70.f, 50.f, 20.f, 20.f);
  Output out;
  Matcher_Process(h.get(), unknown, &status, &out.record);
  EXPECT_EQ(out.record.targetCount, 0);
}

namespace {

// Reports its own destruction through a flag outside the object, since the object cannot be asked
// once it is deleted. The flag has to outlive the probe.
struct DestructionProbe : PatternMatcher {
  explicit DestructionProbe(bool* flag) : PatternMatcher(MatcherParam()), destroyed(flag) {}
  // Here override compiles only because the base destructor is virtual, which is what the test
  // below depends on.
  ~DestructionProbe() override { *destroyed = true; }
  bool* destroyed;
};

}  // namespace

TEST(Destroy, ReleasesTheWholeMatcherThroughTheRootInterface) {
  bool destroyed = false;
  // Held as a raw pointer because Matcher_Destory takes ownership; a Handle would release the
  // object a second time.
  Tamsel_Matcher* h = new DestructionProbe(&destroyed);
  // Gives the matcher a sample buffer, so that the release runs on a handle that owns one.
  ReserveSamples(*h, 16);
  Matcher_Destory(h);
  EXPECT_TRUE(destroyed);
}

TEST(BuildInfo, TextsCarryTheirFixedPartsAndTheBuildsFacts) {
  EXPECT_EQ(corvina_internal::buildinfo::kVersion, "BUILD_VERSION 1.0.1");
  EXPECT_EQ(corvina_internal::buildinfo::kProject, "PROJECT Corvina");
  // year_month_day-hour.minute.second
  const std::string& t = corvina_internal::buildinfo::kBuildTime;
  // Only the length of the sample text counts, 11 characters of prefix and 19 of date and time. It
  // is asserted first because the checks below index up to position 27.
  ASSERT_EQ(t.size(), std::string("BUILD_TIME 2026_12_22-17.30.00").size()) << t;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(t.rfind("BUILD_TIME ", 0), 0u);
  // The year fills positions 11 to 14, which puts the underscores at 15 and 18, the dash at 21 and
  // the dots at 24 and 27.
  for (size_t i : {15u, 18u}) EXPECT_EQ(t[i], '_') << t;
  EXPECT_EQ(t[21], '-');
  EXPECT_EQ(t[24], '.');
  EXPECT_EQ(t[27], '.');
  EXPECT_EQ(corvina_internal::buildinfo::kGitLog.rfind("GIT_LOG ", 0), 0u);
  // At least one character has to follow the prefix, so a build that found no log text fails here.
  EXPECT_GT(corvina_internal::buildinfo::kGitLog.size(), std::string("GIT_LOG ").size());
}
