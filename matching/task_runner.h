// Runs independent tasks on up to a given number of threads, the caller's
// among them; with one thread everything runs on the caller's thread and no
// thread is started. Each task gets the index of the worker running it, so
// that it can use that worker's own buffers. The first exception a task
// throws is rethrown on the caller's thread once all workers have stopped.
#ifndef CORVINA_TASK_RUNNER_H
#define CORVINA_TASK_RUNNER_H

#include <algorithm>
#include <atomic>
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

// Progress entries for the outer tasks of RunNestedTasks and a flag per task
// for the tasks' own use, kept between runs so that steady runs allocate
// nothing: they only grow.
struct TaskSlots {
  std::unique_ptr<NestedProgress[]> progress;
  std::unique_ptr<std::atomic<int>[]> flags;
  size_t size = 0;

  void Reserve(size_t n) {
    if (size >= n) return;
    progress.reset(new NestedProgress[n]);
    flags.reset(new std::atomic<int>[n]);
    size = n;
  }
};

// Runs `outerCount` outer tasks, outer(i, worker), each of which returns how
// many inner tasks it made, and those inner tasks, inner(i, j, worker) for j
// below that count; an outer task has finished before any of its inner tasks
// starts. The thread that ran an outer task goes on with its inner tasks at
// once; a thread that finds no outer task left helps with the inner tasks of
// every outer task that has run, so that no thread idles while another has
// work it could share. Outer tasks start in the order of their index.
// `progress` holds at least outerCount entries. With one worker the order is
// outer task 0, its inner tasks, outer task 1, ...
template <typename Outer, typename Inner>
void RunNestedTasks(int workers, int outerCount, NestedProgress* progress, const Outer& outer, const Inner& inner) {
  workers = std::max(1, std::min(workers, outerCount));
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
  std::atomic<int> nextOuter{0};
  std::atomic<int> unfinished{outerCount};  // outer tasks that have not yet run
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  std::mutex errorLock;
  // The unclaimed inner tasks of outer task i, once it has run; none is
  // claimed before.
  const auto drain = [&](int i, int worker) {
    const int made = progress[i].made.load(std::memory_order_acquire);
    // A read first: claims on a drained task would only make the threads
    // fight over its cache line.
    if (made <= 0 || progress[i].next.load(std::memory_order_relaxed) >= made) return;
    for (int j = progress[i].next++; j < made && !stop; j = progress[i].next++) inner(i, j, worker);
  };
  const auto work = [&](int worker) {
    try {
      for (int i = nextOuter++; i < outerCount && !stop; i = nextOuter++) {
        progress[i].made.store(outer(i, worker), std::memory_order_release);
        --unfinished;
        drain(i, worker);
      }
      // Helping: sweeps until every outer task has run, then a last one.
      for (bool last = false; !last && !stop;) {
        last = unfinished.load(std::memory_order_acquire) == 0;
        for (int i = 0; i < outerCount; ++i) drain(i, worker);
        if (!last) std::this_thread::yield();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(errorLock);
      if (!error) error = std::current_exception();
      stop = true;
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(workers - 1);
  for (int w = 1; w < workers; ++w) pool.emplace_back(work, w);
  work(0);
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace templateMatching

#endif  // CORVINA_TASK_RUNNER_H
