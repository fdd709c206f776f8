// Thinning and ordering of candidate matches.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "matching/pattern_matching.h"
#include "matching/task_runner.h"

namespace templateMatching {

bool compareScoreBig2Small(const s_MatchParameter& a, const s_MatchParameter& b) { return a.score > b.score; }

void FilterWithScore(std::vector<s_MatchParameter>* candidates, double minScore) {
  if (candidates->empty()) return;
  std::sort(candidates->begin(), candidates->end(), compareScoreBig2Small);
  const auto firstWeak = std::find_if(candidates->begin(), candidates->end(),
                                      [minScore](const s_MatchParameter& c) { return c.score < minScore; });
  candidates->erase(firstWeak, candidates->end());
}

namespace {

// Whether the circles through the corners of i and j lie apart by more than
// a pixel: then the rectangles cannot touch. Not a number never proves it.
bool FarApart(const cv::RotatedRect& i, const cv::RotatedRect& j) {
  const auto radius = [](const cv::RotatedRect& r) {
    return 0.5 * std::sqrt(static_cast<double>(r.size.width) * r.size.width +
                           static_cast<double>(r.size.height) * r.size.height);
  };
  const double dx = static_cast<double>(i.center.x) - j.center.x;
  const double dy = static_cast<double>(i.center.y) - j.center.y;
  const double reach = (radius(i) + radius(j)) * 1.001 + 1.0;
  return dx * dx + dy * dy > reach * reach;
}

// Whether j overlaps i by more than maxOverlap of i's area; containment
// always counts. `points` and `hull` are work memory, reused across pairs.
bool OverlapsTooMuch(const cv::RotatedRect& i, const cv::RotatedRect& j, double maxOverlap,
                     std::vector<cv::Point2f>& points, std::vector<cv::Point2f>& hull) {
  if (FarApart(i, j)) return false;  // what the intersection would report
  switch (cv::rotatedRectangleIntersection(i, j, points)) {
    case cv::INTERSECT_FULL: return true;
    case cv::INTERSECT_PARTIAL: {
      if (points.size() < 3) return false;
      cv::convexHull(points, hull, true, true);
      const double overlap = cv::contourArea(hull) / (i.size.width * i.size.height);
      return overlap > maxOverlap;
    }
    default: return false;
  }
}

void EraseDeleted(std::vector<s_MatchParameter>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const s_MatchParameter& c) { return c.isDeleted; }),
             list.end());
}

// Fates of the candidates in the ordered filter.
enum Fate : int { kUndecided, kKept, kRemoved };

// Where a thread of the ordered filter sleeps while a fate it needs is being
// decided, and which candidate's fate that is (-1 for none).
struct alignas(64) FateWaiter {
  std::atomic<int> awaited{-1};
  std::mutex lock;
  std::condition_variable decided;
  std::vector<cv::Point2f> points, hull;  // the thread's work memory for OverlapsTooMuch
};

// Threads the ordered filter has room to let sleep; larger pools filter
// serially.
constexpr int kMaxFilterThreads = 64;

}  // namespace

void FilterWithRotatedRect(std::vector<s_MatchParameter>* candidates, int method, double maxOverlap,
                           WorkerPool& workers, TaskSlots& slots) {
  std::vector<s_MatchParameter>& list = *candidates;
  const bool ordered =
      std::adjacent_find(list.begin(), list.end(), [](const s_MatchParameter& a, const s_MatchParameter& b) {
        return !(a.score >= b.score);
      }) == list.end();
  if (workers.Threads() <= 1 || workers.Threads() > kMaxFilterThreads || method == 0 || !ordered) {
    FilterWithRotatedRect(candidates, method, maxOverlap);
    return;
  }
  // From the highest score down, the lower score of a pair loses, so each
  // candidate j is removed by the first kept candidate before it that it
  // overlaps too much, and by no later one: its fate needs the fates before
  // it only. Tasks start in index order, so every fate awaited is already
  // being decided, and each candidate meets the same tests as in the serial
  // loop.
  const int n = static_cast<int>(list.size());
  slots.Reserve(list.size());
  std::atomic<int>* fates = slots.flags.get();
  for (int j = 0; j < n; ++j) fates[j].store(kUndecided, std::memory_order_relaxed);
  // A task that throws stops the run, and tasks after it may never start:
  // those waiting for their fates give up.
  std::atomic<bool> failed{false};
  FateWaiter waiters[kMaxFilterThreads];
  const int threads = workers.Threads();
  // The fate of candidate i, sleeping until it is decided; undecided when
  // the run failed. The waiter's mark and the decider's fate are both
  // sequentially consistent, so one of them sees the other's.
  const auto awaitFate = [&](int i, int worker) {
    int fate = fates[i].load(std::memory_order_acquire);
    for (int k = 0; k < kYieldsBeforeSleep && fate == kUndecided && !failed.load(); ++k) {
      std::this_thread::yield();
      fate = fates[i].load(std::memory_order_acquire);
    }
    if (fate != kUndecided) return fate;
    FateWaiter& me = waiters[worker];
    std::unique_lock<std::mutex> hold(me.lock);
    me.awaited.store(i);
    while ((fate = fates[i].load()) == kUndecided && !failed.load()) me.decided.wait(hold);
    me.awaited.store(-1, std::memory_order_relaxed);
    return fate;
  };
  // Wakes the threads asleep for candidate j's fate, or all of them.
  const auto wake = [&](int j, bool all) {
    for (int w = 0; w < threads; ++w) {
      if (!all && waiters[w].awaited.load() != j) continue;
      const std::lock_guard<std::mutex> hold(waiters[w].lock);
      waiters[w].decided.notify_one();
    }
  };
  RunNestedTasks(
      workers, n, slots.progress.get(),
      [&](int j, int worker) {
        Fate fate = list[j].isDeleted ? kRemoved : kKept;
        try {
          for (int i = 0; i < j && fate == kKept; ++i) {
            const int before = awaitFate(i, worker);
            if (before == kUndecided) return 0;
            if (before == kKept && OverlapsTooMuch(list[i].rotatedRect, list[j].rotatedRect, maxOverlap,
                                                   waiters[worker].points, waiters[worker].hull)) {
              fate = kRemoved;
            }
          }
        } catch (...) {
          failed = true;
          wake(-1, true);
          throw;
        }
        fates[j].store(fate);
        wake(j, false);
        return 0;
      },
      [](int, int, int) {});
  for (int j = 0; j < n; ++j) list[j].isDeleted = fates[j].load(std::memory_order_relaxed) == kRemoved;
  EraseDeleted(list);
}

void FilterWithRotatedRect(std::vector<s_MatchParameter>* candidates, int method, double maxOverlap) {
  std::vector<s_MatchParameter>& list = *candidates;
  const size_t n = list.size();
  std::vector<cv::Point2f> points, hull;
  for (size_t i = 0; n >= 2 && i + 1 < n; ++i) {
    if (list[i].isDeleted) continue;
    for (size_t j = i + 1; j < n; ++j) {
      if (list[j].isDeleted) continue;
      if (!OverlapsTooMuch(list[i].rotatedRect, list[j].rotatedRect, maxOverlap, points, hull)) continue;
      const bool jLoses = method != 0 ? list[i].score >= list[j].score : list[i].score <= list[j].score;
      (jLoses ? list[j] : list[i]).isDeleted = true;
    }
  }
  EraseDeleted(list);
}

}  // namespace templateMatching
