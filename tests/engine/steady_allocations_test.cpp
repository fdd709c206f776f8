// Steady searches allocate nothing of their own: every heap allocation of a
// repeated call on the same window happens inside an OpenCV call whose result
// the search keeps (the overlap of rotated rectangles, the correlation of
// large templates).
//
// The test binary interposes the C allocator and, for every allocation on the
// searching thread, looks up the call stack for one of those OpenCV entry
// points. Sanitizer builds bring their own allocator and skip the count.
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/matcher_api.h>
#include <corvina/pattern_matcher.h>

#include "matching/search_workspace.h"
#include "support/test_scenes.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVINA_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CORVINA_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef CORVINA_COUNTS_ALLOCATIONS
#define CORVINA_COUNTS_ALLOCATIONS 1
#endif

namespace {

struct Counts {
  long ours = 0;    // allocations outside the OpenCV calls below
  long opencv = 0;  // inside them
};

thread_local bool counting = false;
thread_local bool inHook = false;
thread_local Counts counts;
// Allocations on every thread but the test's, while counted.
thread_local bool onTestThread = false;
std::atomic<bool> countingHelpers{false};
std::atomic<long> helperOurs{0}, helperOpencv{0};

// OpenCV calls whose allocations the search leaves alone.
constexpr const char* kOpenCvCalls[] = {"rotatedRectangleIntersection", "convexHull", "contourArea", "matchTemplate"};

bool InsideOpenCvCall() {
  void* frames[96];
  const int n = backtrace(frames, 96);
  for (int i = 0; i < n; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) == 0 || info.dli_sname == nullptr) continue;
    for (const char* name : kOpenCvCalls) {
      if (std::strstr(info.dli_sname, name) != nullptr && std::strstr(info.dli_sname, "_ZN2cv") != nullptr) return true;
    }
  }
  return false;
}

void Count() {
  if (inHook) return;
  const bool helper = !onTestThread && countingHelpers.load(std::memory_order_relaxed);
  if (!counting && !helper) return;
  inHook = true;
  const bool opencv = InsideOpenCvCall();
  if (helper) {
    (opencv ? helperOpencv : helperOurs)++;
  } else {
    (opencv ? counts.opencv : counts.ours)++;
  }
  inHook = false;
}

}  // namespace

#if CORVINA_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  *out = memalign(alignment, size);
  return *out != nullptr || size == 0 ? 0 : 12;  // ENOMEM
}
}
#endif

using namespace templateMatching;
using corvina_test::TexturedScene;

namespace {

// Allocations of `call` once it has run twice to settle its buffers.
template <typename Call>
Counts AllocationsOfACall(Call call) {
  call();
  call();
  counts = Counts();
  counting = true;
  call();
  counting = false;
  return counts;
}

class SteadyAllocations : public testing::Test {
 protected:
  void SetUp() override {
    if (!CORVINA_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's allocator is not counted";
    cv::setNumThreads(1);  // OpenCV's own work stays on the searching thread
    void* frames[4];
    backtrace(frames, 4);  // loads the unwinder before anything is counted
  }
  void TearDown() override { cv::setNumThreads(-1); }

  const cv::Mat scene = TexturedScene(480, 480, 81);

  cv::Mat Window(int side) const {
    return scene(cv::Rect(240 - 7 * side / 2, 240 - 7 * side / 2, 7 * side, 7 * side)).clone();
  }
  cv::Mat Template(int side) const { return scene(cv::Rect(240 - side / 2, 240 - side / 2, side, side)).clone(); }
};

}  // namespace

TEST_F(SteadyAllocations, ClassSearchesAtEveryDepthAndTolerance) {
  for (const int side : {16, 32, 64}) {
    for (const double tolerance : {0.0, 180.0}) {
      SCOPED_TRACE(testing::Message() << side << " px, tolerance " << tolerance);
      MatcherParam param;
      param.maxTargets = 6;
      param.maxOverlap = 0.1;
      param.toleranceAngle = tolerance;
      PatternMatcher matcher(param);
      ASSERT_EQ(matcher.setTemplate(Template(side)), 0);
      const cv::Mat window = Window(side);
      std::vector<tagMatcherTarget> targets;
      const Counts search = AllocationsOfACall([&] { matcher.match(window, tagRect32S{}, targets); });
      EXPECT_GE(targets.size(), 1u);
      EXPECT_EQ(search.ours, 0);
    }
  }
}

// A matcher's helper threads allocate nothing of their own, from their first
// search on, for every depth and sweep, in block mode and with a window
// size that changes: what they use the caller's thread sized for them, so
// that it lies in the caller's heap and destroying the matcher returns it.
TEST_F(SteadyAllocations, HelperThreadsAllocateNothingOfTheirOwn) {
  onTestThread = true;
  for (const int side : {16, 32, 64}) {
    for (const int maxTargets : {6, 40}) {
      const bool subPixel = maxTargets > 6;
      SCOPED_TRACE(testing::Message() << side << " px, up to " << maxTargets << " targets, sub-pixel " << subPixel);
      MatcherParam param;
      param.maxTargets = maxTargets;
      param.maxOverlap = 0.1;
      param.toleranceAngle = 60;
      PatternMatcher matcher(param);
      matcher.useSubPixel = subPixel;
      matcher.setSearchThreads(4);
      ASSERT_EQ(matcher.setTemplate(Template(side)), 0);
      const cv::Mat window = Window(side);
      const cv::Mat smaller = window(cv::Rect(0, 0, window.cols - 9, window.rows - 5)).clone();
      std::vector<tagMatcherTarget> targets;
      helperOurs = 0;
      helperOpencv = 0;
      countingHelpers = true;
      for (const cv::Mat* image : {&window, &window, &smaller, &window}) matcher.match(*image, tagRect32S{}, targets);
      countingHelpers = false;
      EXPECT_GE(targets.size(), 1u);
      // Not even inside the library's calls: the overlap filter, whose
      // intersections allocate, runs on the caller's thread.
      EXPECT_EQ(helperOurs.load(), 0);
      EXPECT_EQ(helperOpencv.load(), 0);
    }
  }
  onTestThread = false;
}

TEST_F(SteadyAllocations, ExportedProcessCalls) {
  for (const int side : {16, 32, 64}) {
    SCOPED_TRACE(side);
    const corvina_test::FrameBuffer frame(scene, PIXEL_FMT_Y8);
    const tagRect32S rect{240 - side / 2, 240 - side / 2, side, side};
    Tamsel_Matcher* handle = nullptr;
    Matcher_Create(&handle);
    ASSERT_NE(handle, nullptr);
    Matcher_SetTemplate(handle, frame.frame(), rect);
    tagObjectStatus status{};
    status.centerX = rect.x + side / 2.f - 2;
    status.centerY = rect.y + side / 2.f + 1;
    status.width = status.height = static_cast<float>(side);
    tagMatcherTarget targets[6];
    tagOrva_Output output{};
    output.targets = targets;
    const Counts process = AllocationsOfACall([&] { Matcher_Process(handle, frame.frame(), &status, &output); });
    EXPECT_GE(output.targetCount, 1);
    EXPECT_EQ(process.ours, 0);
    Matcher_Destory(handle);
  }
}

TEST_F(SteadyAllocations, OverlapFilterSkipsRectanglesThatCannotTouch) {
  // Rectangles a pixel and more apart never reach the library's
  // intersection; touching ones still do, and the filter keeps its results.
  const auto record = [](float x, float y, float angle, double score) {
    s_MatchParameter r;
    r.rotatedRect = cv::RotatedRect(cv::Point2f(x, y), cv::Size2f(20, 10), angle);
    r.score = score;
    return r;
  };
  std::vector<s_MatchParameter> apart;
  for (int k = 0; k < 8; ++k) apart.push_back(record(30.f * k, 15.f * (k % 2), 10.f * k, 1.0 - 0.01 * k));
  std::vector<s_MatchParameter> filtered = apart;
  OverlapScratch scratch;
  const Counts far = AllocationsOfACall([&] {
    filtered = apart;
    FilterWithRotatedRect(&filtered, 1, 0.1, scratch);
  });
  EXPECT_EQ(filtered.size(), apart.size());
  EXPECT_EQ(far.ours + far.opencv, 0);

  std::vector<s_MatchParameter> touching = {record(0, 0, 0, 0.9), record(12, 3, 30, 0.8), record(40, 0, 0, 0.7)};
  const Counts near = AllocationsOfACall([&] {
    filtered = touching;
    FilterWithRotatedRect(&filtered, 1, 0.1, scratch);
  });
  ASSERT_EQ(filtered.size(), 2u);
  EXPECT_EQ(filtered[1].score, 0.7);
  EXPECT_GT(near.opencv, 0);
  EXPECT_EQ(near.ours, 0);
}
