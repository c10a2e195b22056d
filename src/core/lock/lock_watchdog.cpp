// The lock watchdog: a pass every 5 s for the life of the process.
#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/lock/store_retry.h"
#include "core/shared/wallet_session.h"
#include "core/vault/vault.h"

namespace zuzu {
namespace {

constexpr std::uint64_t kPassMs = 5000;
constexpr std::uint64_t kSleepDriftMs = 20000;

struct Readings {
  std::uint64_t wall, mono;
};

struct LockView {
  std::uint32_t idle_min = 15;
  bool on_sleep = true;
  bool open = false;
  std::uint64_t last_activity = 0;  // monotonic
};

// One pass; `previous` carries the clock readings from the last one.
void pass(Core& core, Readings& previous) {
  const Readings now{core.clock.wall_ms(), core.clock.mono_ms()};
  const std::uint64_t wall_elapsed = now.wall > previous.wall ? now.wall - previous.wall : 0;
  const std::uint64_t mono_elapsed = now.mono > previous.mono ? now.mono - previous.mono : 0;
  const std::uint64_t drift = wall_elapsed > mono_elapsed ? wall_elapsed - mono_elapsed : 0;
  previous = now;

  const LockView view = core.lock_state.inspect([](const LockState& s) {
    LockView v;
    if (s.vault) {
      v.idle_min = s.vault->policy.idleMin;
      v.on_sleep = s.vault->policy.onSleep;
    }
    v.open = s.vault && s.unlocked;
    v.last_activity = s.last_activity_mono;
    return v;
  });

  if (!view.open) {
    const bool session = core.wallet_session.inspect([](const auto& s) { return s.has_value(); });
    if (session) close_wallet_session(core, "locked");
    return;
  }
  end_stale_wallet_session(core);

  const char* why = nullptr;
  if (drift > kSleepDriftMs && view.on_sleep) {
    why = "the Mac went to sleep";
  } else if (view.idle_min > 0 && now.mono >= view.last_activity &&
             now.mono - view.last_activity >= std::uint64_t{view.idle_min} * 60000) {
    why = "you were away";
  }
  if (!why) return;
  // Lock only what is still open: a lock_now between the read and here already did the work.
  const bool locked = core.lock_state.update([](LockState& s) {
    if (!s.vault || !s.unlocked) return false;
    vault::lock(s);
    return true;
  });
  if (!locked) return;
  // At once, not at the next pass: an unlock in between must not find the session still open.
  close_wallet_session(core, "locked");
  emit_lock(core, why);
}

}  // namespace

bool start_lock_watchdog(Core& core) {
  return core.start_thread([](const std::shared_ptr<Core>& self, Clock::Sleeper& sleeper) {
    Core& c = *self;
    Readings previous{c.clock.wall_ms(), c.clock.mono_ms()};
    while (sleeper.sleep_for(kPassMs, [&] { return c.stopping.load(); })) {
      (void)retry_unavailable_store(c);
      pass(c, previous);
    }
  });
}

}  // namespace zuzu
