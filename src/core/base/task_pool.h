#pragma once
// Worker threads for async commands and follow-up tasks. Async work may block for long (key
// derivation, a native dialog waiting for the user), so the pool grows instead of queueing
// behind a blocked worker. Threads are started on demand and kept until the pool ends. When the
// last task of a burst ends, the pool returns the heap's free pages (free_heap.h).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zuzu {

class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads = 32);
  ~TaskPool();  // runs what was queued, then joins
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);
  // Blocks until the queue is empty and no task runs (the driver's end of input, tests).
  void drain();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t max_;
  std::size_t idle_workers_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  static constexpr std::chrono::seconds kTrimEvery{30};
  std::chrono::steady_clock::time_point last_trim_{};
};

}  // namespace zuzu
