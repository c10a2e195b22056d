// Locking with the session: the screen-lock and sleep signals, as the policy's sleep choice says.
#include <gtest/gtest.h>

#include "core/lock/session_lock.h"
#include "desktop/desktop_fixture.h"

namespace zuzu {
namespace {

using testing::DesktopFixture;

json policy_with_sleep(bool on_sleep) {
  return {{"onLaunch", true},   {"everyTrade", true},  {"idleMin", 15},   {"onSleep", on_sleep},
          {"gateViews", false}, {"hideDetails", true}, {"touchId", false}};
}

bool locked(DesktopFixture& f) {
  return f.call("lock_state")->at("locked").get<bool>();
}

TEST(SessionLock, SignalsLockOnlyWhenThePolicySaysSo) {
  struct Case {
    SessionSignal signal;
    bool on_sleep;
    const char* why;  // nullptr: stays open
  };
  const Case cases[] = {
      {SessionSignal::screen_locked, true, "the screen locked"},
      {SessionSignal::sleeping, true, "the Mac went to sleep"},
      {SessionSignal::screen_locked, false, nullptr},
      {SessionSignal::sleeping, false, nullptr},
  };
  for (const auto& c : cases) {
    DesktopFixture f;
    f.unlock_with_new_vault();
    ASSERT_TRUE(
        f.call("set_lock_policy", {{"secret", "2580"}, {"policy", policy_with_sleep(c.on_sleep)}}));
    start_session_watch(*f.core);
    const auto before = f.fake.events().size();
    f.fake.send_session_signal(c.signal);
    f.core->drain();
    const auto events = f.fake.events();
    if (c.why) {
      EXPECT_TRUE(locked(f)) << c.why;
      ASSERT_EQ(events.size(), before + 1);
      EXPECT_EQ(events.back().first, "lock");
      EXPECT_EQ(events.back().second["why"], c.why);
    } else {
      EXPECT_FALSE(locked(f));
      EXPECT_EQ(events.size(), before);
    }
  }
}

TEST(SessionLock, NothingHappensWhenAlreadyLockedOrWithoutAVault) {
  DesktopFixture f;
  start_session_watch(*f.core);
  f.fake.send_session_signal(SessionSignal::screen_locked);
  f.core->drain();
  EXPECT_TRUE(f.fake.events().empty());

  f.unlock_with_new_vault();
  ASSERT_TRUE(f.call("lock_now"));
  const auto before = f.fake.events().size();
  f.fake.send_session_signal(SessionSignal::sleeping);
  f.core->drain();
  EXPECT_EQ(f.fake.events().size(), before);
}

}  // namespace
}  // namespace zuzu
