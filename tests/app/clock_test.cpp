#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/base/clock.h"

namespace zuzu {
namespace {

TEST(ManualClock, AdvanceWakesDueSleepersAndWaitsForTheirPass) {
  ManualClock clock;
  std::atomic<int> passes{0};
  std::atomic<bool> stop{false};
  std::thread task([&] {
    Clock::Sleeper sleeper(clock);
    while (sleeper.sleep_for(5000, [&] { return stop.load(); })) ++passes;
  });
  while (clock.sleeping() == 0) std::this_thread::yield();
  clock.advance(4999);
  EXPECT_EQ(passes, 0);
  clock.advance(1);
  EXPECT_EQ(passes, 1) << "advance returns once the woken task is asleep again";
  clock.advance(15000);
  EXPECT_EQ(passes, 2) << "one wake per advance, however far it goes";
  stop = true;
  clock.wake_all();
  task.join();
}

TEST(ManualClock, JumpMovesOnlyTheWallClock) {
  ManualClock clock(1000, 50);
  clock.jump(25000);
  EXPECT_EQ(clock.wall_ms(), 26000u);
  EXPECT_EQ(clock.mono_ms(), 50u);
  clock.advance(10);
  EXPECT_EQ(clock.wall_ms(), 26010u);
  EXPECT_EQ(clock.mono_ms(), 60u);
}

TEST(SystemClock, WakeAllInterruptsASleep) {
  SystemClock clock;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  bool slept_fully = true;
  std::thread task([&] {
    Clock::Sleeper sleeper(clock);
    slept_fully = sleeper.sleep_for(60'000, [&] { return stop.load(); });
    finished = true;
  });
  stop = true;
  clock.wake_all();
  task.join();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(slept_fully);
}

}  // namespace
}  // namespace zuzu
