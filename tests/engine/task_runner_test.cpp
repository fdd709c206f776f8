// The task runner on its pool of threads: every task runs once, inner tasks
// after their outer task, the same threads serve run after run until the
// count changes, threads without work sleep, and a task's exception reaches
// the caller.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "matching/task_runner.h"

using namespace templateMatching;

namespace {

// Runs of outer tasks 0 .. outerCount - 1 with i % 5 inner tasks each, which
// count their runs; every inner task checks that its outer task has run.
void CheckEveryTaskRunsOnce(WorkerPool& pool, int outerCount) {
  TaskSlots slots;
  slots.Reserve(outerCount);
  std::vector<std::atomic<int>> outerRuns(outerCount);
  std::vector<std::atomic<int>> innerRuns(outerCount * 5);
  std::atomic<int> early{0}, badWorker{0};
  RunNestedTasks(
      pool, outerCount, slots.progress.get(),
      [&](int i, int worker) {
        if (worker < 0 || worker >= pool.Threads()) ++badWorker;
        outerRuns[i].fetch_add(1, std::memory_order_release);
        return i % 5;
      },
      [&](int i, int j, int worker) {
        if (worker < 0 || worker >= pool.Threads()) ++badWorker;
        if (outerRuns[i].load(std::memory_order_acquire) != 1) ++early;
        ++innerRuns[i * 5 + j];
      });
  EXPECT_EQ(early.load(), 0);
  EXPECT_EQ(badWorker.load(), 0);
  for (int i = 0; i < outerCount; ++i) {
    EXPECT_EQ(outerRuns[i].load(), 1) << "outer task " << i;
    for (int j = 0; j < 5; ++j) EXPECT_EQ(innerRuns[i * 5 + j].load(), j < i % 5 ? 1 : 0) << i << ", " << j;
  }
}

// One run in which every worker takes part, each outer task waiting until
// all have started one; returns, per worker, how many such runs its thread
// has taken part in, and whether worker 0 ran on the caller's thread.
std::vector<int> RunsSeenPerWorker(WorkerPool& pool, bool& callerIsWorker0) {
  const int threads = pool.Threads();
  TaskSlots slots;
  slots.Reserve(threads);
  std::vector<int> seen(threads, -1);
  std::atomic<int> arrived{0};
  const std::thread::id caller = std::this_thread::get_id();
  callerIsWorker0 = false;
  RunNestedTasks(
      pool, threads, slots.progress.get(),
      [&](int, int worker) {
        thread_local int runs = 0;
        seen[worker] = ++runs;
        if (worker == 0) callerIsWorker0 = std::this_thread::get_id() == caller;
        ++arrived;
        while (arrived.load() < threads) std::this_thread::yield();
        return 0;
      },
      [](int, int, int) {});
  return seen;
}

}  // namespace

TEST(RunNestedTasks, EveryTaskRunsOnceOnEveryThreadCount) {
  WorkerPool pool;
  // Counts up and down on one pool, and fewer tasks than threads.
  for (const int threads : {1, 4, 2, 8, 3, 1, 4}) {
    pool.SetThreads(threads);
    EXPECT_EQ(pool.Threads(), threads);
    for (const int outerCount : {0, 1, 3, 40, 200}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << outerCount << " outer tasks");
      CheckEveryTaskRunsOnce(pool, outerCount);
    }
  }
}

TEST(RunNestedTasks, ThreadsServeRunAfterRunUntilTheCountChanges) {
  WorkerPool pool;
  pool.SetThreads(4);
  bool callerIsWorker0 = false;
  const std::vector<int> first = RunsSeenPerWorker(pool, callerIsWorker0);
  EXPECT_TRUE(callerIsWorker0);
  const std::vector<int> second = RunsSeenPerWorker(pool, callerIsWorker0);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(second[w], first[w] + 1) << "worker " << w;
  // New helpers after a change of count; the caller's thread stays.
  pool.SetThreads(3);
  const std::vector<int> third = RunsSeenPerWorker(pool, callerIsWorker0);
  EXPECT_EQ(third[0], second[0] + 1);
  for (int w = 1; w < 3; ++w) EXPECT_EQ(third[w], 1) << "worker " << w;
}

TEST(RunNestedTasks, ExceptionOfATaskReachesTheCaller) {
  WorkerPool pool;
  TaskSlots slots;
  slots.Reserve(100);
  const struct {
    int threads, throwingOuter;
    bool inner;
  } cases[] = {{1, 7, false}, {1, 7, true}, {4, 0, false}, {4, 50, false}, {4, 99, true}, {8, 13, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, outer task " << c.throwingOuter
                                    << (c.inner ? " inner" : ""));
    pool.SetThreads(c.threads);
    EXPECT_THROW(RunNestedTasks(
                     pool, 100, slots.progress.get(),
                     [&](int i, int) {
                       if (!c.inner && i == c.throwingOuter) throw std::runtime_error("outer");
                       return 3;
                     },
                     [&](int i, int j, int) {
                       if (c.inner && i == c.throwingOuter && j == 2) throw std::runtime_error("inner");
                     }),
                 std::runtime_error);
    // The pool serves the next run whole.
    CheckEveryTaskRunsOnce(pool, 60);
  }
}

namespace {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; }

// Processor time of the whole process so far, in seconds.
double ProcessSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Keeps the calling thread busy for `seconds` of its own processor time.
void Burn(double seconds) {
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  };
  const double end = now() + seconds;
  volatile unsigned sink = 0;
  while (now() < end) {
    for (int i = 0; i < 1000; ++i) sink = sink + i;
  }
}

}  // namespace

// One long outer task and seven that end at once: the threads done with
// theirs wait for the long one asleep, so the run costs about the long
// task's processor time, not that of eight threads.
TEST(RunNestedTasks, ThreadsWithoutWorkSleep) {
  WorkerPool pool;
  pool.SetThreads(8);
  TaskSlots slots;
  slots.Reserve(8);
  constexpr double kLong = 0.06;
  const auto run = [&] {
    RunNestedTasks(
        pool, 8, slots.progress.get(),
        [&](int i, int) {
          if (i == 0) Burn(kLong);
          return i == 0 ? 2 : 0;
        },
        [](int, int, int) {});
  };
  run();  // the threads start and settle
  const double start = ProcessSeconds();
  run();
  const double spent = ProcessSeconds() - start;
  EXPECT_LE(spent, kLong * 1.2 + 0.01) << spent << " s of processor time";
}
