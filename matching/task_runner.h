// Runs independent tasks on up to a given number of threads, the caller's
// among them; with one thread everything runs on the caller's thread and no
// thread is started. Each task gets its index and the index of the worker
// running it, so that it can use that worker's own buffers. The first
// exception a task throws is rethrown on the caller's thread once all
// workers have stopped.
#ifndef CORVINA_TASK_RUNNER_H
#define CORVINA_TASK_RUNNER_H

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace templateMatching {

template <typename Task>
void RunTasks(int workers, int tasks, const Task& task) {
  workers = std::max(1, std::min(workers, tasks));
  if (workers == 1) {
    for (int i = 0; i < tasks; ++i) task(i, 0);
    return;
  }
  std::atomic<int> next{0};
  std::exception_ptr error;
  std::mutex errorLock;
  const auto work = [&](int worker) {
    try {
      for (int i = next++; i < tasks; i = next++) task(i, worker);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(errorLock);
      if (!error) error = std::current_exception();
      next = tasks;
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
