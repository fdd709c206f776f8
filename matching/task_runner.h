// Runs independent tasks on up to a given number of threads, the caller's
// among them, on a pool of threads that outlives the runs; with one thread
// everything runs on the caller's thread and no thread is started. Each task
// gets the index of the worker running it, so that it can use that worker's
// own buffers. The first exception a task throws is rethrown on the caller's
// thread once all workers have stopped.
#ifndef CORVINA_TASK_RUNNER_H
#define CORVINA_TASK_RUNNER_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace templateMatching {

// Progress of one outer task of RunNestedTasks, on a cache line of its own:
// how many inner tasks it made (negative until it has run) and the next one
// to be claimed.
struct alignas(64) NestedProgress {
  std::atomic<int> made{-1};
  std::atomic<int> next{0};
};

// Progress entries for the outer tasks of RunNestedTasks, kept between runs
// so that steady runs allocate nothing: they only grow.
struct TaskSlots {
  std::unique_ptr<NestedProgress[]> progress;
  size_t size = 0;

  void Reserve(size_t n) {
    if (size >= n) return;
    progress.reset(new NestedProgress[n]);
    size = n;
  }
};

// Threads kept between runs, parked on a condition variable, so that runs do
// not pay for starting and joining threads and the threads' own buffers
// (thread_local ones among them) stay warm. Used from one thread at a time.
class WorkerPool {
 public:
  using Job = void (*)(void* context, int worker);

  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Threads of a run, the caller's among them; the others are started or
  // joined here when the count changes, never during a run. Threads that
  // cannot be started are done without: Threads() then tells how many are.
  void SetThreads(int threads);
  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }
  // Runs job(context, w) for every w below `workers` (at most Threads()),
  // worker 0 on the caller's thread, and returns once all have returned. The
  // job must not throw.
  void Run(int workers, Job job, void* context);

 private:
  void Park(int worker, unsigned seen);

  std::vector<std::thread> helpers_;
  std::mutex lock_;
  std::condition_variable wake_, done_;
  unsigned generation_ = 0;  // of the last run started
  Job job_ = nullptr;
  void* context_ = nullptr;
  int active_ = 0;   // workers of the current run
  int pending_ = 0;  // helpers of the current run still running
  bool stopping_ = false;
};

// A count that every thread of a run writes, on a cache line of its own:
// beside the run's other locals, each write would evict what the tasks read.
struct alignas(64) SharedCount {
  std::atomic<int> value{0};
};

// Yields that a thread waiting for another's progress spends before it goes
// to sleep: most waits end within a few of them, and sleeping and waking cost
// more than that, while a longer wait asleep costs nothing.
constexpr int kYieldsBeforeSleep = 32;

// The WorkerPool::Job that calls a run's work on one worker.
template <typename Work>
void RunWork(void* work, int worker) {
  (*static_cast<const Work*>(work))(worker);
}

// Runs `outerCount` outer tasks, outer(i, worker), each of which returns how
// many inner tasks it made, and those inner tasks, inner(i, j, worker) for j
// below that count; an outer task has finished before any of its inner tasks
// starts. The thread that ran an outer task goes on with its inner tasks at
// once; a thread that finds no outer task left helps with the inner tasks of
// every outer task that has run, so that no thread idles while another has
// work it could share. Outer tasks start in the order of their index.
// `progress` holds at least outerCount entries. Up to pool.Threads() threads
// take part. With one worker the order is
// outer task 0, its inner tasks, outer task 1, ...
template <typename Outer, typename Inner>
void RunNestedTasks(WorkerPool& pool, int outerCount, NestedProgress* progress, const Outer& outer,
                    const Inner& inner) {
  const int workers = std::max(1, std::min(pool.Threads(), outerCount));
  if (workers == 1) {
    for (int i = 0; i < outerCount; ++i) {
      const int made = outer(i, 0);
      for (int j = 0; j < made; ++j) inner(i, j, 0);
    }
    return;
  }
  for (int i = 0; i < outerCount; ++i) {
    progress[i].made.store(-1, std::memory_order_relaxed);
    progress[i].next.store(0, std::memory_order_relaxed);
  }
  SharedCount nextOuter;
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  std::mutex errorLock;
  // Threads that find nothing to claim before every outer task has run sleep
  // until one more has, instead of spinning.
  std::mutex waitLock;
  std::condition_variable ran;
  int outerRun = 0;  // outer tasks that have run, under waitLock
  // After outer task i made `made` inner tasks: the thread that ran it takes
  // one of them, a sleeper is woken for each other one, and every sleeper
  // once the last outer task has run, so that it can finish.
  const auto wakeHelpers = [&](int made) {
    bool all;
    {
      const std::lock_guard<std::mutex> hold(waitLock);
      all = ++outerRun == outerCount;
    }
    if (all) {
      ran.notify_all();
      return;
    }
    for (int k = 1; k < made; ++k) ran.notify_one();
  };
  // The unclaimed inner tasks of outer task i, once it has run; none is
  // claimed before. Returns whether it had run.
  const auto drain = [&](int i, int worker) {
    const int made = progress[i].made.load(std::memory_order_acquire);
    // A read first: claims on a drained task would only make the threads
    // fight over its cache line.
    if (made <= 0 || progress[i].next.load(std::memory_order_relaxed) >= made) return made >= 0;
    for (int j = progress[i].next++; j < made && !stop; j = progress[i].next++) inner(i, j, worker);
    return true;
  };
  const auto work = [&](int worker) {
    try {
      for (int i = nextOuter.value++; i < outerCount && !stop; i = nextOuter.value++) {
        const int made = outer(i, worker);
        progress[i].made.store(made, std::memory_order_release);
        wakeHelpers(made);
        drain(i, worker);
      }
      // Helping: sweeps until one finds every outer task run, each drained
      // after it ran; between sweeps, waits for another outer task to run.
      for (int sweeps = 0;;) {
        int seen;
        {
          const std::lock_guard<std::mutex> hold(waitLock);
          seen = outerRun;
        }
        bool last = true;
        for (int i = 0; i < outerCount; ++i) last = drain(i, worker) && last;
        if (last || stop) break;
        if (++sweeps <= kYieldsBeforeSleep) {
          std::this_thread::yield();
          continue;
        }
        std::unique_lock<std::mutex> hold(waitLock);
        ran.wait(hold, [&] { return outerRun != seen || stop; });
      }
    } catch (...) {
      {
        const std::lock_guard<std::mutex> hold(errorLock);
        if (!error) error = std::current_exception();
      }
      {
        const std::lock_guard<std::mutex> hold(waitLock);
        stop = true;
      }
      ran.notify_all();
    }
  };
  pool.Run(workers, RunWork<decltype(work)>, const_cast<void*>(static_cast<const void*>(&work)));
  if (error) std::rethrow_exception(error);
}

}  // namespace templateMatching

#endif  // CORVINA_TASK_RUNNER_H
