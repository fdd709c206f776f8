// A search spread over several threads reports the same bytes as on the
// caller's thread alone, costs about the processor time of one thread, makes
// do with the threads it can start, and the thread count stays within its
// range.
//
// The test binary interposes pthread_create, so that thread starts can be
// made to fail.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <corvina/pattern_matcher.h>
#include "support/test_scenes.h"

namespace {

// Thread starts that may still succeed; negative for any number.
std::atomic<int> startsLeft{-1};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (startsLeft.load() == 0) return EAGAIN;
  if (startsLeft.load() > 0) --startsLeft;
  return create(thread, attr, start, arg);
}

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
    matcher.setSearchThreads(c.asked);
    EXPECT_EQ(matcher.searchThreads(), c.kept) << c.asked;
  }
}

#if defined(__SANITIZE_THREAD__)
#define CORVINA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVINA_THREAD_SANITIZER 1
#endif
#endif

namespace {

// Processor time of the whole process so far, every thread's, in seconds.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

// Threads without a task wait for one instead of spinning: the processor time
// of a search on several threads stays within that of the same search on one
// thread plus a half (threads that share caches each run a little slower)
// and a few milliseconds. Spinning helpers took up to 2.4 times it.
TEST(SearchThreads, HelpersWithoutWorkDoNotSpin) {
#ifdef CORVINA_THREAD_SANITIZER
  GTEST_SKIP() << "the thread sanitizer's own work grows with the threads";
#endif
  const cv::Mat scene = TexturedScene(260, 260, 29);
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.minScore = 0.4;
  param.toleranceAngle = 180;
  const cv::Mat templ = scene(cv::Rect(110, 100, 48, 48)).clone();
  const auto cost = [&](int threads) {
    PatternMatcher matcher(param);
    matcher.setSearchThreads(threads);
    EXPECT_EQ(matcher.setTemplate(templ), 0);
    std::vector<tagMatcherTarget> targets;
    matcher.match(scene, tagRect32S{}, targets);  // starts the threads, sizes the buffers
    const double start = ProcessorSeconds();
    for (int i = 0; i < 4; ++i) matcher.match(scene, tagRect32S{}, targets);
    EXPECT_GE(targets.size(), 1u);
    return ProcessorSeconds() - start;
  };
  const double alone = cost(1);
  for (const int threads : {2, 4, 8}) {
    const double spread = cost(threads);
    EXPECT_LE(spread, alone * 1.5 + 0.02) << threads << " threads: " << spread << " s against " << alone << " s";
  }
}

// Where threads cannot be started, a search runs on those that did, down to
// the caller's thread alone, reports the same bytes, and the count tells how
// many there are.
TEST(SearchThreads, FailedThreadStartsFallBackToTheThreadsThatStarted) {
  const cv::Mat scene = TexturedScene(200, 200, 37);
  MatcherParam param;
  param.maxTargets = 6;
  param.maxOverlap = 0.1;
  param.minScore = 0.4;
  param.toleranceAngle = 90;
  const cv::Mat templ = scene(cv::Rect(80, 70, 32, 32)).clone();
  const std::vector<tagMatcherTarget> alone = Search(1, param, templ, scene);
  ASSERT_GE(alone.size(), 1u);
  for (const int starts : {0, 1, 3}) {
    SCOPED_TRACE(testing::Message() << starts << " threads can start");
    PatternMatcher matcher(param);
    ASSERT_EQ(matcher.setTemplate(templ), 0);
    matcher.setSearchThreads(8);
    std::vector<tagMatcherTarget> targets;
    startsLeft = starts;
    EXPECT_NO_THROW(matcher.match(scene, tagRect32S{3, 4, scene.cols, scene.rows}, targets));
    EXPECT_NO_THROW(matcher.match(scene, tagRect32S{3, 4, scene.cols, scene.rows}, targets));
    startsLeft = -1;
    EXPECT_EQ(matcher.searchThreads(), starts + 1);
    ASSERT_EQ(targets.size(), alone.size());
    EXPECT_EQ(std::memcmp(targets.data(), alone.data(), alone.size() * sizeof(tagMatcherTarget)), 0);
  }
}
