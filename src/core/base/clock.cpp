#include "core/base/clock.h"

#include <algorithm>

#include <atomic>
#include <chrono>
#include <limits>

namespace zuzu {

void Clock::wake_all() {
  {
    std::lock_guard lock(mutex_);
    ++wakes_;
  }
  cv_.notify_all();
}

Clock::Sleeper::Sleeper(Clock& clock) : clock_(clock) {
  std::lock_guard lock(clock_.mutex_);
  clock_.on_sleeper_start();
}

Clock::Sleeper::~Sleeper() {
  {
    std::lock_guard lock(clock_.mutex_);
    clock_.on_sleeper_end();
  }
  clock_.cv_.notify_all();
}

bool Clock::Sleeper::sleep_for(std::uint64_t ms, const std::function<bool()>& stop) {
  const std::uint64_t deadline = clock_.mono_ms() + ms;
  std::unique_lock lock(clock_.mutex_);
  clock_.on_sleep_begin(deadline);
  clock_.cv_.notify_all();
  bool stopped = false;
  for (;;) {
    if (stop) {
      // The stop condition reads atomics of the caller; it never takes this clock's lock.
      if (stop()) {
        stopped = true;
        break;
      }
    }
    const std::uint64_t now = clock_.mono_ms();
    if (now >= deadline) break;
    // Real waits are bounded so that a system clock is re-read; the manual clock is woken.
    clock_.cv_.wait_for(lock, std::chrono::milliseconds(deadline - now));
  }
  clock_.on_sleep_end(deadline);
  return !stopped;
}

void Clock::Sleeper::outside_clock(const std::function<void()>& work) {
  constexpr auto kNever = std::numeric_limits<std::uint64_t>::max();
  {
    std::lock_guard lock(clock_.mutex_);
    clock_.on_sleep_begin(kNever);
  }
  clock_.cv_.notify_all();
  work();
  std::lock_guard lock(clock_.mutex_);
  clock_.on_sleep_end(kNever);
}

std::uint64_t SystemClock::wall_ms() const {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::uint64_t SystemClock::mono_ms() const {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

ManualClock::ManualClock(std::uint64_t wall_ms, std::uint64_t mono_ms)
    : wall_(wall_ms), mono_(mono_ms) {}

// The manual clock's readings are guarded by the same mutex sleepers wait on. Sleepers read
// mono_ms() while holding it, so the reads below must not lock: they use atomic_ref instead.
std::uint64_t ManualClock::wall_ms() const {
  return std::atomic_ref(const_cast<std::uint64_t&>(wall_)).load();
}

std::uint64_t ManualClock::mono_ms() const {
  return std::atomic_ref(const_cast<std::uint64_t&>(mono_)).load();
}

void ManualClock::advance(std::uint64_t ms) {
  std::unique_lock lock(mutex_);
  // A task between two sleeps would otherwise measure its next sleep from the new time.
  cv_.wait_for(lock, std::chrono::seconds(3), [&] { return settled(); });
  std::atomic_ref(wall_).fetch_add(ms);
  std::atomic_ref(mono_).fetch_add(ms);
  ++wakes_;
  cv_.notify_all();
  // Let the woken tasks run their pass: wait until all live sleepers are back inside sleep_for.
  // A task busy on the network keeps this waiting only up to the bound.
  cv_.wait_for(lock, std::chrono::seconds(3), [&] { return settled(); });
}

void ManualClock::jump(std::uint64_t ms) {
  std::lock_guard lock(mutex_);
  std::atomic_ref(wall_).fetch_add(ms);
}

void ManualClock::set_back(std::uint64_t ms) {
  std::lock_guard lock(mutex_);
  std::atomic_ref(wall_).fetch_sub(std::min(ms, std::atomic_ref(wall_).load()));
}

std::size_t ManualClock::sleeping() {
  std::lock_guard lock(mutex_);
  return asleep_.size();
}

void ManualClock::on_sleeper_start() { ++sleepers_; }
void ManualClock::on_sleeper_end() { --sleepers_; }
void ManualClock::on_sleep_begin(std::uint64_t deadline) { asleep_.insert(deadline); }
void ManualClock::on_sleep_end(std::uint64_t deadline) { asleep_.erase(asleep_.find(deadline)); }

// Every live sleeper is back asleep, and none of them is still due (it has not woken yet).
bool ManualClock::settled() const {
  return static_cast<int>(asleep_.size()) == sleepers_ &&
         (asleep_.empty() || *asleep_.begin() > mono_);
}

}  // namespace zuzu
