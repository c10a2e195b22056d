#pragma once
// Time for the whole core. Background tasks sleep through a Clock::Sleeper so that a stop request
// wakes them at once, and so that tests and the headless driver can move time by hand: a
// 30-second lock-out or a 5-minute idle lock is then checked in microseconds.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace zuzu {

// A moment read off both clocks. The time between two of them is the larger of the two clocks'
// counts: the monotonic clock stands still while the computer sleeps, and the wall clock can be
// set back, so a limit kept by either one alone can be stretched.
struct Instant {
  std::uint64_t wall = 0, mono = 0;
};
[[nodiscard]] inline std::uint64_t elapsed_ms(const Instant& from, const Instant& to) noexcept {
  const std::uint64_t wall = to.wall > from.wall ? to.wall - from.wall : 0;
  const std::uint64_t mono = to.mono > from.mono ? to.mono - from.mono : 0;
  return wall > mono ? wall : mono;
}

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch (0 before 1970). Jumps when the computer sleeps.
  [[nodiscard]] virtual std::uint64_t wall_ms() const = 0;
  // Milliseconds that only move forward and stand still while the computer sleeps.
  [[nodiscard]] virtual std::uint64_t mono_ms() const = 0;
  [[nodiscard]] Instant now() const { return {wall_ms(), mono_ms()}; }

  // Wakes every sleeper so that it re-checks its stop condition (call after changing one).
  void wake_all();

  // One task's way to sleep. Keep it for the task's life: the manual clock counts sleepers to
  // know when every task woken by a time step has finished its pass.
  class Sleeper {
   public:
    explicit Sleeper(Clock& clock);
    ~Sleeper();
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    // Sleeps ms of monotonic time. False when stop() turned true first.
    bool sleep_for(std::uint64_t ms, const std::function<bool()>& stop = {});
    // Runs work that waits on something other than the clock (a long-lived stream): a manual
    // clock does not wait for it to finish before it counts the task as settled.
    void outside_clock(const std::function<void()>& work);

   private:
    Clock& clock_;
  };

 protected:
  friend class Sleeper;
  virtual void on_sleeper_start() {}
  virtual void on_sleeper_end() {}
  virtual void on_sleep_begin(std::uint64_t /*deadline*/) {}
  virtual void on_sleep_end(std::uint64_t /*deadline*/) {}

  std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t wakes_ = 0;
};

// The system's clocks.
class SystemClock final : public Clock {
 public:
  [[nodiscard]] std::uint64_t wall_ms() const override;
  [[nodiscard]] std::uint64_t mono_ms() const override;
};

// Time that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint64_t wall_ms = 1'767'225'600'000, std::uint64_t mono_ms = 1'000'000);
  [[nodiscard]] std::uint64_t wall_ms() const override;
  [[nodiscard]] std::uint64_t mono_ms() const override;

  // Moves both clocks (time passing while awake) and waits, for at most a few real seconds,
  // until every sleeper it woke is asleep again or gone.
  void advance(std::uint64_t ms);
  // Moves the wall clock only: the computer slept.
  void jump(std::uint64_t ms);
  // Moves the wall clock back only: the user or a time service set it back.
  void set_back(std::uint64_t ms);
  // How many tasks are inside sleep_for now.
  [[nodiscard]] std::size_t sleeping();

 private:
  void on_sleeper_start() override;
  void on_sleeper_end() override;
  void on_sleep_begin(std::uint64_t deadline) override;
  void on_sleep_end(std::uint64_t deadline) override;
  [[nodiscard]] bool settled() const;

  std::uint64_t wall_;
  std::uint64_t mono_;
  int sleepers_ = 0;                    // live Sleeper objects
  std::multiset<std::uint64_t> asleep_;  // deadlines of those inside sleep_for
};

}  // namespace zuzu
