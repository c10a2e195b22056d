#include "core/base/task_pool.h"

#include "core/base/free_heap.h"

namespace zuzu {

TaskPool::TaskPool(std::size_t max_threads) : max_(max_threads) {}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_workers_ < queue_.size() && threads_.size() < max_) {
      threads_.emplace_back([this] { work(); });
    }
  }
  wake_.notify_one();
}

void TaskPool::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void TaskPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_workers_;
    if (queue_.empty()) return;  // stopping and nothing left
    auto task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    task();  // tasks catch their own failures: nothing may escape a thread entry
    task = nullptr;
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) {
      idle_.notify_all();
      // The burst is over: give back what it freed, at most once in a while however often
      // short commands come and go.
      const auto now = std::chrono::steady_clock::now();
      if (now - last_trim_ >= kTrimEvery) {
        last_trim_ = now;
        lock.unlock();
        return_free_heap();
        lock.lock();
      }
    }
  }
}

}  // namespace zuzu
