// The process operation searches only the part of its window that lies in
// the frame: placements on the frame's pixels, at the cost of a frame-sized
// search however large the status is.
#include "matcher/window_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include <corvina/ingestion/frame_extraction.h>
#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>
#include "matcher/frame_region.h"
#include "support/handle_helpers.h"
#include "support/test_scenes.h"

using namespace templateMatching;
using corvina_test::BytesOf;
using corvina_test::CreateHandle;
using corvina_test::FrameBuffer;
using corvina_test::Handle;
using corvina_test::Output;
using corvina_test::StatusAt;
using corvina_test::TexturedScene;

namespace {

using corvina_test::kPixelFormats;

tagRect32S WindowOf(const tagObjectStatus& status) {
  tagRect32S window{};
  EXPECT_TRUE(SearchWindowFromStatus(status, &window));
  return window;
}

}  // namespace

// The part is the window's in-frame block: the frame without its last
// column and row, which the extractors keep out.
TEST(SearchedPart, IsTheBlockOfTheWindowInTheFrame) {
  FrameBuffer frame(TexturedScene(200, 160, 3), PIXEL_FMT_Y8);
  struct Case {
    const char* what;
    tagRect32S window, part;
  } cases[] = {
      {"inside the frame", {10, 20, 150, 120}, {10, 20, 150, 120}},
      {"a little outside on every side", {-40, -30, 280, 220}, {0, 0, 199, 159}},
      {"far left, odd origin", {-1001, 20, 1500, 100}, {0, 20, 199, 100}},
      {"far right", {150, 20, 100000, 100}, {150, 20, 49, 100}},
      {"far above", {20, -5000, 100, 5100}, {20, 0, 100, 100}},
      {"far below", {20, 100, 100, 1 << 30}, {20, 100, 100, 59}},
      {"far on every side", {-70000, -80000, 140000, 160000}, {0, 0, 199, 159}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameWindow searched = SearchedPart(frame.frame(), c.window);
    const tagRect32S part = searched.rect;
    EXPECT_EQ(part.x, c.part.x);
    EXPECT_EQ(part.y, c.part.y);
    EXPECT_EQ(part.width, c.part.width);
    EXPECT_EQ(part.height, c.part.height);
    // Handed on as its own in-frame block, which the later steps need not
    // clip again.
    EXPECT_EQ(std::memcmp(&searched.block, &part, sizeof part), 0);
  }
}

TEST(SearchedPart, HasNoAreaWithoutAFramePixelInTheWindow) {
  FrameBuffer frame(TexturedScene(200, 160, 3), PIXEL_FMT_Y8);
  const tagRect32S windows[] = {
      {-500, 10, 500, 100}, {199, 10, 300, 100}, {10, 159, 100, 300}, {10, 10, 0, 100}, {10, 10, 100, 0}};
  for (const tagRect32S& window : windows) {
    const tagRect32S part = SearchedPart(frame.frame(), window).rect;
    EXPECT_TRUE(part.width <= 0 || part.height <= 0) << window.x << ", " << window.y;
  }
  _qv_video_frame_s wide = frame.frame();
  wide.width = QV_FRAME_MAX_SIDE + 1;
  const tagRect32S part = SearchedPart(wide, tagRect32S{0, 0, 100, 100}).rect;
  EXPECT_TRUE(part.width <= 0 || part.height <= 0);
}

namespace {

// A scene with copies of the template along every edge of the frame, whole
// and cut off by the edge, none overlapping another or the template's
// source, so that windows reaching out of the frame hold targets right at
// its border. The extractor keeps the frame's last column and row out, so
// the right and bottom copies end one pixel before the frame does.
//
// With a dark template (black but for one textured corner quarter), a copy
// of which only that quarter lies in the frame would match exactly where
// zeros around the frame covered the rest: a placement that hangs three
// quarters of the template out of the frame, which the search must not
// report. Its copies inside the frame all score 1, so the targets also come
// from ties.
enum class Dark { kNone, kAllButBottomRight, kAllButTopLeft };

struct EdgeScene {
  cv::Mat image;
  tagRect32S templ;
  std::vector<cv::Point2f> centres;  // of the copies, whole and cut

  EdgeScene(cv::Size t, Dark dark) : image(TexturedScene(std::max(260, 5 * t.width), std::max(200, 5 * t.height), 31)) {
    const int w = image.cols, h = image.rows, tw = t.width, th = t.height;
    templ = tagRect32S{w / 2 - tw / 2, h / 2 - th / 2, tw, th};
    const int qw = tw - tw * 3 / 4, qh = th - th * 3 / 4;  // the textured quarter
    const cv::Rect quarter =
        dark == Dark::kAllButBottomRight ? cv::Rect(tw - qw, th - qh, qw, qh) : cv::Rect(0, 0, qw, qh);
    if (dark != Dark::kNone) {
      cv::Mat source = image(cv::Rect(templ.x, templ.y, tw, th));
      const cv::Mat texture = source(quarter).clone();
      source.setTo(0);
      texture.copyTo(source(quarter));
    }
    const cv::Mat patch = image(cv::Rect(templ.x, templ.y, tw, th)).clone();
    const cv::Point whole[] = {{0, th}, {w - 1 - tw, 2 * th},    {tw + 7, 0}, {2 * tw + 5, h - 1 - th},
                               {0, 0},  {w - 1 - tw, h - 1 - th}};
    for (const cv::Point& p : whole) {
      corvina_test::Paste(image, patch, p.x, p.y);
      centres.emplace_back(p.x + tw / 2.f, p.y + th / 2.f);
    }
    // The right half beyond the left edge, the top half beyond the bottom.
    patch(cv::Rect(tw / 2, 0, tw - tw / 2, th)).copyTo(image(cv::Rect(0, 3 * th, tw - tw / 2, th)));
    centres.emplace_back(tw / 2.f - tw / 2, 3.5f * th);
    patch(cv::Rect(0, 0, tw, th / 2)).copyTo(image(cv::Rect(tw / 2 + 3, h - 1 - th / 2, tw, th / 2)));
    centres.emplace_back(tw + 3.f, h - 1 - th / 2 + th / 2.f);
    // The textured quarter alone in a corner, the rest beyond the frame.
    if (dark == Dark::kAllButBottomRight) {
      patch(quarter).copyTo(image(cv::Rect(0, 0, qw, qh)));
      centres.emplace_back(qw - tw / 2.f, qh - th / 2.f);
    } else if (dark == Dark::kAllButTopLeft) {
      patch(quarter).copyTo(image(cv::Rect(w - 1 - qw, h - 1 - qh, qw, qh)));
      centres.emplace_back(w - 1 - qw + tw / 2.f, h - 1 - qh + th / 2.f);
    }
  }
};

// Statuses centred on the copies at the edges and beyond the frame, with
// object sizes from the template's to ten times it (at most 120 pixels, so
// that a whole window stays quick to search): windows reach out of the frame
// on every side, with odd origins from fractional centres.
std::vector<tagObjectStatus> StatusesAtTheEdges(const EdgeScene& scene) {
  const float tw = static_cast<float>(scene.templ.width), th = static_cast<float>(scene.templ.height);
  const auto side = [](float size, float scale) { return std::min(size * scale, 120.f); };
  const float scales[][2] = {{3, 1}, {1, 4}, {5, 2}, {2, 6}, {10, 10}};
  std::vector<tagObjectStatus> statuses;
  int i = 0;
  for (const cv::Point2f& c : scene.centres) {
    const float* scale = scales[i++ % 5];
    statuses.push_back(StatusAt(c.x + 0.3f, c.y - 0.6f, side(tw, scale[0]), side(th, scale[1])));
  }
  statuses.push_back(StatusAt(-41.6f, scene.image.rows + 30.2f, side(tw, 8), side(th, 7)));
  statuses.push_back(StatusAt(scene.image.cols + 0.5f, -20.5f, side(tw, 6), side(th, 9)));
  return statuses;
}

struct Tally {
  int searches = 0, cut = 0, targets = 0;
};

// Every status once through the process operation and once through the class
// API on the window's in-frame block, cut by hand: the same bytes reported,
// and, where the window lies in the frame, the bytes of a search of the
// whole window. No target reaches past the frame.
void CompareWithInFrameBlocks(const EdgeScene& scene, int32_t format, Tally& tally) {
  FrameBuffer frame(scene.image, format);
  Handle h = CreateHandle();
  Matcher_SetTemplate(h.get(), frame.frame(), scene.templ);
  for (tagObjectStatus status : StatusesAtTheEdges(scene)) {
    const tagRect32S window = WindowOf(status);
    SCOPED_TRACE(testing::Message() << "template " << scene.templ.width << " x " << scene.templ.height << ", format "
                                    << format << ", window (" << window.x << ", " << window.y << ", " << window.width
                                    << ", " << window.height << ")");
    const tagRect32S part = SearchedPart(frame.frame(), window).rect;
    Output bounded;
    Matcher_Process(h.get(), frame.frame(), &status, &bounded.record);
    const cv::Mat block = CutFrameBlock(*h, frame.frame(), window);
    std::vector<tagMatcherTarget> targets;
    const int found = std::max(h->match(block, part, targets), 0);
    ASSERT_EQ(bounded.record.targetCount, found);
    EXPECT_EQ(bounded.Reported(), BytesOf(targets));
    EXPECT_TRUE(bounded.UntouchedFrom(bounded.record.targetCount));
    const bool cut = part.width < window.width || part.height < window.height;
    if (!cut) {
      std::vector<tagMatcherTarget> whole;
      SearchWindowOfFrame(*h, frame.frame(), ClipToFrame(frame.frame(), window), whole);
      EXPECT_EQ(bounded.Reported(), BytesOf(whole));
    }
    for (int i = 0; i < std::min(found, 6); ++i) {
      const tagMatcherTarget& t = bounded.targets[i];
      EXPECT_GE(t.centerX - t.width / 2.f, 0.f);
      EXPECT_GE(t.centerY - t.height / 2.f, 0.f);
      EXPECT_LE(t.centerX + t.width / 2.f, scene.image.cols - 1.f);
      EXPECT_LE(t.centerY + t.height / 2.f, scene.image.rows - 1.f);
    }
    ++tally.searches;
    tally.cut += cut;
    tally.targets += found;
  }
}

}  // namespace

// Templates that search from levels 0 to 3 (and one whose top level is
// correlated by cv::matchTemplate), plain in every format and dark in the
// 8-bit and 16-bit ones, with copies along the frame's edges and cut off by
// them: the process operation searches the window's in-frame block, and the
// copies cut off by the frame, which would be scored against zeros beyond it,
// are not reported.
TEST(BoundedSearch, ReportsWhatTheInFrameBlockReports) {
  const cv::Size templSizes[] = {{16, 16}, {24, 20}, {40, 40}, {64, 48}, {100, 60}, {3, 341}};
  Tally tally;
  for (const cv::Size& templSize : templSizes) {
    for (const int32_t format : kPixelFormats)
      CompareWithInFrameBlocks(EdgeScene(templSize, Dark::kNone), format, tally);
    for (const Dark dark : {Dark::kAllButBottomRight, Dark::kAllButTopLeft}) {
      for (const int32_t format : {PIXEL_FMT_Y8, PIXEL_FMT_Y16}) {
        CompareWithInFrameBlocks(EdgeScene(templSize, dark), format, tally);
      }
    }
  }
  // The comparison means something only where the bound cut the window and
  // targets were found.
  EXPECT_GE(tally.cut, tally.searches * 3 / 4);
  EXPECT_GE(tally.targets, tally.searches);
}

// Windows in the frame, from its first pixel to its last column and row but
// one (the extractors' end clamp keeps those out), and one past them: in the
// 8-bit formats the first ones are views of the frame, which report byte for
// byte what the class API reports on the window's copy; the last is copied.
TEST(FrameWindowView, ViewedWindowsReportWhatTheirCopiesReport) {
  const cv::Mat scene = TexturedScene(200, 160, 41);
  const tagRect32S templ{90, 70, 24, 20};
  const tagRect32S windows[] = {{0, 0, 150, 120}, {37, 11, 140, 130}, {61, 45, 138, 114}, {61, 45, 139, 114}};
  for (const int32_t format : {PIXEL_FMT_Y8, PIXEL_FMT_YUV420SP}) {
    FrameBuffer frame(scene, format);
    Handle h = CreateHandle();
    Matcher_SetTemplate(h.get(), frame.frame(), templ);
    for (const tagRect32S& window : windows) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", window (" << window.x << ", " << window.y << ", "
                                      << window.width << ", " << window.height << ")");
      const FrameWindow clipped = ClipToFrame(frame.frame(), window);
      const cv::Mat view = FrameWindowView(frame.frame(), clipped);
      const bool inside = window.x + window.width < scene.cols && window.y + window.height < scene.rows;
      ASSERT_EQ(view.empty(), !inside);
      cv::Mat copy;
      CutFrameWindow(*h, frame.frame(), clipped, copy);
      if (inside) {
        EXPECT_EQ(cv::norm(view, copy, cv::NORM_INF), 0.0);
      }
      std::vector<tagMatcherTarget> searched;
      const int reported = SearchWindowOfFrame(*h, frame.frame(), clipped, searched);
      ASSERT_EQ(reported, static_cast<int>(searched.size()));
      std::vector<tagMatcherTarget> targets;
      const int found = h->match(copy, window, targets);
      ASSERT_GE(found, 1);
      EXPECT_EQ(BytesOf(searched), BytesOf(targets));
    }
  }
}

namespace {

// Counts the bytes of every cv::Mat buffer while it is installed, and the
// highest number live at once.
class CountingAllocator : public cv::MatAllocator {
 public:
  CountingAllocator() : base_(cv::Mat::getDefaultAllocator()) { cv::Mat::setDefaultAllocator(this); }
  ~CountingAllocator() override { cv::Mat::setDefaultAllocator(base_); }

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                         cv::UMatUsageFlags usage) const override {
    cv::UMatData* u = base_->allocate(dims, sizes, type, data, step, flags, usage);
    if (u == nullptr) return u;
    u->currAllocator = this;
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
      const size_t now = live_ += u->size;
      size_t peak = peak_.load();
      while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
      }
    }
    return u;
  }
  bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    return base_->allocate(u, flags, usage);
  }
  void deallocate(cv::UMatData* u) const override {
    if (u != nullptr && !(u->flags & cv::UMatData::USER_ALLOCATED)) live_ -= u->size;
    base_->deallocate(u);
  }

  // Starts a new measurement from what is live now.
  void Restart() const { peak_ = live_.load(); }
  size_t PeakAbove(size_t start) const { return peak_ - start; }
  size_t Live() const { return live_; }

 private:
  cv::MatAllocator* base_;
  mutable std::atomic<size_t> live_{0}, peak_{0};
};

// A matcher that records the image each search is given.
struct SearchProbe : PatternMatcher {
  SearchProbe() : PatternMatcher(ExportedSettings()) { ReserveSamples(*this, kInitialSampleCapacity); }
  static MatcherParam ExportedSettings() {
    MatcherParam param;
    param.maxTargets = 6;
    param.maxOverlap = 0.1;
    return param;
  }
  int match(const cv::Mat& image, tagRect32S searchRect, std::vector<tagMatcherTarget>& targets) override {
    searchedArea = image.total();
    return PatternMatcher::match(image, searchRect, targets);
  }
  size_t searchedArea = 0;
};

struct Cost {
  size_t area, peakBytes;
  int targets;
  float centerX, centerY;
};

Cost ProcessCost(const FrameBuffer& frame, tagRect32S templRect, tagObjectStatus status) {
  const CountingAllocator counter;
  Handle h(new SearchProbe);
  Matcher_SetTemplate(h.get(), frame.frame(), templRect);
  const size_t start = counter.Live();
  counter.Restart();
  Output out;
  Matcher_Process(h.get(), frame.frame(), &status, &out.record);
  const auto* probe = static_cast<SearchProbe*>(h.get());
  return Cost{probe->searchedArea, counter.PeakAbove(start), out.record.targetCount, out.targets[0].centerX,
              out.targets[0].centerY};
}

}  // namespace

// On a 640 x 480 frame a status of any size costs about a frame-sized search.
// The area searched stays within 1.5 times the part of the window that can
// hold a placement overlapping the frame, and the image memory of the call
// within 2.5 times that of a search whose window is the frame (the margins
// make up the rest; unbounded, size 4681 made a 32767 x 32767 window).
TEST(BoundedSearch, HugeStatusCostsAboutAFrameSizedSearch) {
  for (const int32_t format : {PIXEL_FMT_Y8, PIXEL_FMT_Y16}) {
    for (const int side : {16, 32, 64}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", template " << side);
      FrameBuffer frame(TexturedScene(640, 480, 12), format);
      const tagRect32S templRect{300, 220, side, side};
      const float cx = 300 + side / 2.f, cy = 220 + side / 2.f;
      const Cost frameSized = ProcessCost(frame, templRect, StatusAt(320, 240, 640 / 7.f, 480 / 7.f));
      ASSERT_GE(frameSized.area, size_t{638} * 478);
      const size_t overlapping = static_cast<size_t>(640 + 2 * (side - 1)) * (480 + 2 * (side - 1));
      for (const float size : {4681.f, 1e5f, 3e8f}) {
        SCOPED_TRACE(size);
        const Cost huge = ProcessCost(frame, templRect, StatusAt(cx, cy, size, size));
        ASSERT_GE(huge.targets, 1);
        EXPECT_EQ(huge.centerX, cx);
        EXPECT_EQ(huge.centerY, cy);
        EXPECT_LE(huge.area, overlapping * 3 / 2);
        EXPECT_LE(huge.peakBytes, frameSized.peakBytes * 5 / 2);
      }
    }
  }
}
