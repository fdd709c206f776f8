#include "matching/task_runner.h"

#include <system_error>

namespace templateMatching {

WorkerPool::~WorkerPool() { SetThreads(1); }

void WorkerPool::SetThreads(int threads) {
  const size_t helpers = static_cast<size_t>(std::max(threads, 1) - 1);
  if (helpers == helpers_.size()) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
  helpers_.clear();
  stopping_ = false;
  helpers_.reserve(helpers);
  for (size_t w = 1; w <= helpers; ++w) {
    try {
      helpers_.emplace_back(&WorkerPool::Park, this, static_cast<int>(w), generation_);
    } catch (const std::system_error&) {
      // No more threads to be had: the runs make do with those that started,
      // down to the caller's alone.
      return;
    }
  }
}

void WorkerPool::Run(int workers, Job job, void* context) {
  if (workers > 1) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      job_ = job;
      context_ = context;
      active_ = workers;
      pending_ = workers - 1;
      ++generation_;
    }
    wake_.notify_all();
  }
  job(context, 0);
  if (workers > 1) {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return pending_ == 0; });
  }
}

// A helper's life: waits for each run, takes part in those that need it.
// `seen` is the generation of the last run before it started.
void WorkerPool::Park(int worker, unsigned seen) {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    // With three threads and Run(2, ...), worker 2 waits again without touching pending_, which
    // counts only worker 1.
    if (worker >= active_) continue;
    const Job job = job_;
    void* const context = context_;
    hold.unlock();
    job(context, worker);
    hold.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace templateMatching
