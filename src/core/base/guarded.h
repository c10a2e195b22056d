#pragma once
// A value behind its own mutex. Copying out or changing in place are the only ways in, so a lock
// is never held across a request, an event or a window call by accident.
#include <mutex>
#include <utility>

namespace zuzu {

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  [[nodiscard]] T read() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  // Runs fn(T&) under the lock and returns what it returns.
  template <typename Fn>
  decltype(auto) update(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return std::forward<Fn>(fn)(value_);
  }

  // Runs fn(const T&) under the lock: for reading a part without copying the whole value.
  template <typename Fn>
  decltype(auto) inspect(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    return std::forward<Fn>(fn)(std::as_const(value_));
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace zuzu
