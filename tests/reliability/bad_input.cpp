// Bad input through the exported operations, in every pixel format: each
// case ends in its documented result (no targets, the previous template kept,
// the in-frame block learned, or cv::Exception) and, run under the address
// sanitizer or valgrind, without an overrun or a read of uninitialised memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include <opencv2/core.hpp>

#include <corvina/pattern_matcher.h>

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

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
using corvina_test::kPixelFormats;

const cv::Mat& TemplateOf(const Handle& h) { return static_cast<PatternMatcher*>(h.get())->templateImage; }

bool SameImage(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0.0);
}

// Every case starts from a handle that holds a template learned from this
// scene, so that a kept template is told apart from a lost one.
const tagRect32S kPriorRect{20, 20, 16, 16};
cv::Mat PriorScene() { return TexturedScene(64, 64, 5); }

Handle HandleWithPriorTemplate(int32_t format) {
  Handle h = CreateHandle();
  FrameBuffer prior(PriorScene(), format);
  Matcher_SetTemplate(h.get(), prior.frame(), kPriorRect);
  return h;
}

struct SetTemplateCase {
  const char* what;
  int frameWidth, frameHeight;
  tagRect32S rect;
  enum { kKeepsPrevious, kLearnsBlock, kRaises } result;
  tagRect32S block;  // kLearnsBlock: the in-frame request that learns the same template
};

const SetTemplateCase kSetTemplateCases[] = {
    {"zero height", 64, 64, {10, 10, 16, 0}, SetTemplateCase::kKeepsPrevious, {}},
    {"zero width and height", 64, 64, {10, 10, 0, 0}, SetTemplateCase::kKeepsPrevious, {}},
    {"negative width", 64, 64, {10, 10, -1, 16}, SetTemplateCase::kRaises, {}},
    {"negative height", 64, 64, {10, 10, 16, -16}, SetTemplateCase::kRaises, {}},
    {"most negative size", 64, 64, {10, 10, kMin, kMin}, SetTemplateCase::kRaises, {}},
    {"wholly left of the frame", 64, 64, {-40, 10, 30, 16}, SetTemplateCase::kKeepsPrevious, {}},
    {"wholly below the frame", 64, 64, {10, 64, 16, 16}, SetTemplateCase::kKeepsPrevious, {}},
    {"ending on the first column", 64, 64, {-16, 10, 16, 16}, SetTemplateCase::kKeepsPrevious, {}},
    {"corner far outside", 64, 64, {kMax, kMax, kMax, kMax}, SetTemplateCase::kKeepsPrevious, {}},
    {"ending just before the frame", 64, 64, {kMin, kMin, kMax, kMax}, SetTemplateCase::kKeepsPrevious, {}},
    {"huge size from the origin", 64, 64, {0, 0, kMax, kMax}, SetTemplateCase::kLearnsBlock, {0, 0, 63, 63}},
    {"huge size from far left", 64, 64, {kMin, 8, kMax, 10}, SetTemplateCase::kKeepsPrevious, {}},
    {"partly above and left", 64, 64, {-8, -6, 24, 20}, SetTemplateCase::kLearnsBlock, {0, 0, 16, 14}},
    {"partly right and below", 64, 64, {50, 40, 30, 40}, SetTemplateCase::kLearnsBlock, {50, 40, 13, 23}},
    {"1x1 frame", 1, 1, {0, 0, 1, 1}, SetTemplateCase::kKeepsPrevious, {}},
    {"1x1 frame, huge request", 1, 1, {kMin, kMin, kMax, kMax}, SetTemplateCase::kKeepsPrevious, {}},
    // The in-frame block of one pixel has no contrast to learn.
    {"2x2 frame", 2, 2, {0, 0, 2, 2}, SetTemplateCase::kKeepsPrevious, {}},
    {"2x2 frame, request around it", 2, 2, {-5, -5, 20, 20}, SetTemplateCase::kKeepsPrevious, {}},
    {"3x3 frame", 3, 3, {0, 0, 3, 3}, SetTemplateCase::kLearnsBlock, {0, 0, 2, 2}},
};

}  // namespace

TEST(BadTemplateRegion, EndsInItsDocumentedResultInEveryFormat) {
  for (const int32_t format : kPixelFormats) {
    for (const SetTemplateCase& c : kSetTemplateCases) {
      SCOPED_TRACE(testing::Message() << c.what << ", format " << format);
      FrameBuffer frame(TexturedScene(c.frameWidth, c.frameHeight, 9), format);
      Handle h = HandleWithPriorTemplate(format);
      const cv::Mat prior = TemplateOf(h).clone();
      ASSERT_FALSE(prior.empty());

      if (c.result == SetTemplateCase::kRaises) {
        EXPECT_THROW(Matcher_SetTemplate(h.get(), frame.frame(), c.rect), cv::Exception);
        EXPECT_TRUE(SameImage(TemplateOf(h), prior));
        continue;
      }
      Matcher_SetTemplate(h.get(), frame.frame(), c.rect);
      if (c.result == SetTemplateCase::kKeepsPrevious) {
        EXPECT_TRUE(SameImage(TemplateOf(h), prior));
        continue;
      }
      Handle reference = CreateHandle();
      Matcher_SetTemplate(reference.get(), frame.frame(), c.block);
      EXPECT_EQ(TemplateOf(h).size(), cv::Size(c.block.width, c.block.height));
      EXPECT_TRUE(SameImage(TemplateOf(h), TemplateOf(reference)));
    }
  }
}

// A frame with flat patches: black, grey, white and one 16-bit sensor value
// short of white. A template region in a patch has no contrast and keeps the
// previous template; a window in one holds nothing that scores, so the
// process call reports nothing, and a region that reaches past a patch into
// the texture is learned.
TEST(FlatInput, FlatTemplatesAreRefusedAndFlatWindowsReportNothing) {
  cv::Mat scene = TexturedScene(160, 120, 9);
  const cv::Rect patches[] = {{0, 0, 60, 50}, {80, 10, 70, 60}, {10, 60, 60, 55}, {90, 75, 60, 40}};
  const int values[] = {0, 128, 255, 254};
  for (int i = 0; i < 4; ++i) scene(patches[i]).setTo(values[i]);
  for (const int32_t format : kPixelFormats) {
    FrameBuffer frame(scene, format);
    for (const cv::Rect& patch : patches) {
      SCOPED_TRACE(testing::Message() << "patch at (" << patch.x << ", " << patch.y << "), format " << format);
      Handle h = HandleWithPriorTemplate(format);
      const cv::Mat prior = TemplateOf(h).clone();
      Matcher_SetTemplate(h.get(), frame.frame(), tagRect32S{patch.x + 2, patch.y + 3, 20, 16});
      EXPECT_TRUE(SameImage(TemplateOf(h), prior));
      // The prior template searched for in the patch alone.
      tagObjectStatus status =
          StatusAt(patch.x + patch.width / 2.f, patch.y + patch.height / 2.f, patch.width / 7.f, patch.height / 7.f);
      Output out;
      Matcher_Process(h.get(), frame.frame(), &status, &out.record);
      EXPECT_EQ(out.record.targetCount, 0);
      EXPECT_TRUE(out.UntouchedFrom(0));
      Matcher_SetTemplate(h.get(), frame.frame(), tagRect32S{patch.x + patch.width - 10, patch.y + 3, 20, 16});
      EXPECT_FALSE(TemplateOf(h).empty() || SameImage(TemplateOf(h), prior));
    }
  }
}

TEST(BadTemplateRegion, UnsupportedPixelFormatsKeepThePreviousTemplate) {
  FrameBuffer frame(TexturedScene(64, 64, 9), PIXEL_FMT_Y8);
  for (const int32_t format : {0, -1, 10, 13, kMax, kMin}) {
    SCOPED_TRACE(format);
    Handle h = HandleWithPriorTemplate(PIXEL_FMT_Y8);
    const cv::Mat prior = TemplateOf(h).clone();
    _qv_video_frame_s unknown = frame.frame();
    unknown.pixelFormat = format;
    Matcher_SetTemplate(h.get(), unknown, tagRect32S{0, 0, 64, 64});
    EXPECT_TRUE(SameImage(TemplateOf(h), prior));
  }
}

namespace {

struct ProcessCase {
  const char* what;
  int frameWidth, frameHeight;
  float cx, cy, w, h;
  bool raises;  // otherwise the call reports no targets
};

// The prior template is 16 x 16, so a window of 7 object sizes needs objects
// of at least 16 / 7 pixels to hold it.
const ProcessCase kProcessCases[] = {
    {"centre not a number", 64, 64, kNan, 28, 16, 16, false},
    {"height infinite", 64, 64, 28, 28, 16, -kInf, false},
    {"window corner beyond 32 bits", 64, 64, 3e9f, 28, 16, 16, false},
    {"window size beyond 32 bits", 64, 64, 28, 28, 4e8f, 16, false},
    {"zero size", 64, 64, 28, 28, 0, 0, false},
    {"size below one seventh", 64, 64, 28, 28, 0.1f, 0.1f, false},
    {"template larger than the window", 64, 64, 28, 28, 2, 2, false},
    {"template wider than the window", 64, 64, 28, 28, 2, 16, false},
    {"window wholly off the frame", 64, 64, -500, -500, 16, 16, false},
    {"window far off the frame", 64, 64, 1e9f, 1e9f, 16, 16, false},
    {"1x1 frame", 1, 1, 0, 0, 16, 16, false},
    {"2x2 frame", 2, 2, 1, 1, 16, 16, false},
    {"negative width", 64, 64, 28, 28, -16, 16, true},
    {"negative height", 64, 64, 28, 28, 16, -1, true},
};

}  // namespace

TEST(BadObjectStatus, EndsInItsDocumentedResultInEveryFormat) {
  for (const int32_t format : kPixelFormats) {
    for (const ProcessCase& c : kProcessCases) {
      SCOPED_TRACE(testing::Message() << c.what << ", format " << format);
      FrameBuffer frame(TexturedScene(c.frameWidth, c.frameHeight, 9), format);
      Handle h = HandleWithPriorTemplate(format);
      tagObjectStatus status = StatusAt(c.cx, c.cy, c.w, c.h);
      Output out;
      if (c.raises) {
        EXPECT_THROW(Matcher_Process(h.get(), frame.frame(), &status, &out.record), cv::Exception);
        EXPECT_TRUE(out.UntouchedFrom(0));
        continue;
      }
      Matcher_Process(h.get(), frame.frame(), &status, &out.record);
      EXPECT_EQ(out.record.targetCount, 0);
      EXPECT_TRUE(out.UntouchedFrom(0));
    }
  }
}

TEST(BadObjectStatus, ProcessBeforeAnyTemplateReportsNothing) {
  FrameBuffer frame(TexturedScene(64, 64, 9), PIXEL_FMT_Y16);
  Handle h = CreateHandle();
  tagObjectStatus status = StatusAt(28, 28, 16, 16);
  Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);
  EXPECT_EQ(out.record.targetCount, 0);
  EXPECT_TRUE(out.UntouchedFrom(0));
}

// A 16-bit window reaching off the frame whose in-frame part alone holds more
// samples than the initial buffer: the buffer grows, the search still finds
// the template where it was cut, and a later small window still maps only
// its own samples.
TEST(BadObjectStatus, SixteenBitWindowBeyondTheInitialBufferAndTheFrame) {
  const cv::Mat scene = TexturedScene(600, 500, 17);
  FrameBuffer frame(scene, PIXEL_FMT_Y16);
  Handle h = CreateHandle();
  Matcher_SetTemplate(h.get(), frame.frame(), tagRect32S{255, 210, 90, 80});
  // Window (-15, -30, 630, 560): in-frame block 599 x 499 = 298,901 samples.
  tagObjectStatus status = StatusAt(300.f, 250.f, 90.f, 80.f);
  Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);
  EXPECT_GE(h->sampleCapacity, size_t{599} * 499);
  ASSERT_GE(out.record.targetCount, 1);
  // The mean of the placed template's corners (255, 210) and (345, 290).
  EXPECT_NEAR(out.targets[0].centerX, 300.f, 1e-3);
  EXPECT_NEAR(out.targets[0].centerY, 250.f, 1e-3);
  EXPECT_TRUE(out.UntouchedFrom(out.record.targetCount));
}

namespace {

// Frames with one side around the 16-bit limit of the extractors' clip and a
// small other side. A 12 x 12 texture block sits near the origin and near
// the far end.
struct FrameSizeCase {
  int width, height;
  bool readable;  // both sides at most 32,767
};

const FrameSizeCase kFrameSizeCases[] = {
    {32766, 16, true}, {32767, 16, true},  {32768, 16, false}, {40000, 16, false}, {65537, 16, false},
    {16, 32767, true}, {16, 32768, false}, {16, 40000, false}, {16, 65537, false},
};

}  // namespace

// Up to the limit the template is learned from the frame and found again
// near either end of it; beyond it set-template keeps the previous template
// and process reports 0 targets, also for an all-zero frame right after a
// normal frame whose window the handle still holds.
TEST(FrameSizeAroundTheClipLimit, EndsInItsDocumentedResultInEveryFormat) {
  for (const FrameSizeCase& c : kFrameSizeCases) {
    const bool wide = c.width > c.height;
    const cv::Mat scene = TexturedScene(c.width, c.height, 23);
    const cv::Mat zero(c.height, c.width, CV_8UC1, cv::Scalar(0));
    const tagRect32S blocks[] = {wide ? tagRect32S{100, 2, 12, 12} : tagRect32S{2, 100, 12, 12},
                                 wide ? tagRect32S{c.width - 40, 2, 12, 12} : tagRect32S{2, c.height - 40, 12, 12}};
    for (const int32_t format : kPixelFormats) {
      FrameBuffer frame(scene, format);
      FrameBuffer zeroFrame(zero, format);
      for (const tagRect32S& block : blocks) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", format " << format << ", block at "
                                        << block.x << ", " << block.y);
        Handle h = HandleWithPriorTemplate(format);
        const cv::Mat prior = TemplateOf(h).clone();
        // A normal search first, so that the handle holds a window of the
        // prior scene with the template in it.
        FrameBuffer priorFrame(PriorScene(), format);
        tagObjectStatus priorStatus = StatusAt(28, 28, 16, 16);
        Output priorOut;
        Matcher_Process(h.get(), priorFrame.frame(), &priorStatus, &priorOut.record);
        ASSERT_GE(priorOut.record.targetCount, 1);

        Matcher_SetTemplate(h.get(), frame.frame(), block);
        if (c.readable) {
          ASSERT_EQ(TemplateOf(h).size(), cv::Size(12, 12));
          if (format != PIXEL_FMT_Y16) {
            EXPECT_TRUE(SameImage(TemplateOf(h), scene(cv::Rect(block.x, block.y, 12, 12))));
          }
        } else {
          EXPECT_TRUE(SameImage(TemplateOf(h), prior));
        }

        const float cx = block.x + 6.f, cy = block.y + 6.f;
        tagObjectStatus status = StatusAt(cx, cy, 12, 12);
        Output out;
        Matcher_Process(h.get(), frame.frame(), &status, &out.record);
        if (c.readable) {
          ASSERT_GE(out.record.targetCount, 1);
          EXPECT_GT(out.targets[0].score, 0.99f);
          EXPECT_EQ(out.targets[0].centerX, cx);
          EXPECT_EQ(out.targets[0].centerY, cy);
        } else {
          EXPECT_EQ(out.record.targetCount, 0);
          EXPECT_TRUE(out.UntouchedFrom(0));
        }

        if (c.readable) continue;
        Matcher_Process(h.get(), priorFrame.frame(), &priorStatus, &priorOut.record);
        Output zeroOut;
        Matcher_Process(h.get(), zeroFrame.frame(), &status, &zeroOut.record);
        EXPECT_EQ(zeroOut.record.targetCount, 0);
        EXPECT_TRUE(zeroOut.UntouchedFrom(0));
      }
    }
  }
}

namespace {

// Statuses from a tracker whose filter diverged, on a 640 x 480 frame with
// a 32 x 32 template at (300, 220), centre (316, 236).
struct StatusCase {
  const char* what;
  float cx, cy, w, h;
  bool finds;  // the window holds the template: it is found where it is
};

const StatusCase kStatusCases[] = {
    {"object of the template's size", 316, 236, 32, 32, true},
    {"denormal size", 316, 236, 1e-40f, 1e-40f, false},
    {"size of a thousandth", 316, 236, 1e-3f, 1e-3f, false},
    {"window smaller than the template", 316, 236, 4, 4, false},
    {"window just holding the template", 316, 236, 4.72f, 4.72f, true},  // (299, 219, 33, 33)
    {"three times the frame", 316, 236, 300, 300, true},
    {"size 4681: a 32767 window", 316, 236, 4681, 4681, true},
    {"size 1e5", 316, 236, 1e5f, 1e5f, true},
    {"wide and flat", 316, 236, 1e6f, 5, true},
    {"narrow and tall", 316, 236, 5, 1e6f, true},
    {"size 3e8: a window of 2.1e9", 316, 236, 3e8f, 3e8f, true},
    {"centre a million off, window over the frame", -1e6f, 2e6f, 1e6f, 1e6f, true},
    {"size 1e9: a window beyond 32 bits", 316, 236, 1e9f, 1e9f, false},
    {"largest float size", 316, 236, 3.4e38f, 3.4e38f, false},
    {"centre 1e9 off, window beside the frame", 1e9f, 236, 1e8f, 32, false},
    {"centre 1e9 off, window beyond 32 bits", 1e9f, 1e9f, 32, 32, false},
    {"centre not a number", kNan, 236, 32, 32, false},
    {"size not a number", 316, 236, kNan, 32, false},
    {"size infinite", 316, 236, kInf, kInf, false},
    {"centre minus infinity", -kInf, 236, 32, 32, false},
};

}  // namespace

TEST(ObjectStatusFromTinyToHuge, EndsInItsDocumentedResultInEveryFormat) {
  const cv::Mat scene = TexturedScene(640, 480, 12);
  for (const int32_t format : kPixelFormats) {
    FrameBuffer frame(scene, format);
    Handle h = CreateHandle();
    Matcher_SetTemplate(h.get(), frame.frame(), tagRect32S{300, 220, 32, 32});
    for (const StatusCase& c : kStatusCases) {
      SCOPED_TRACE(testing::Message() << c.what << ", format " << format);
      tagObjectStatus status = StatusAt(c.cx, c.cy, c.w, c.h);
      Output out;
      Matcher_Process(h.get(), frame.frame(), &status, &out.record);
      if (!c.finds) {
        EXPECT_EQ(out.record.targetCount, 0);
        EXPECT_TRUE(out.UntouchedFrom(0));
        continue;
      }
      ASSERT_GE(out.record.targetCount, 1);
      EXPECT_GT(out.targets[0].score, 0.9f);
      EXPECT_EQ(out.targets[0].centerX, 316.f);
      EXPECT_EQ(out.targets[0].centerY, 236.f);
      EXPECT_TRUE(out.UntouchedFrom(out.record.targetCount));
    }
  }
}
