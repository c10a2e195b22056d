#include "core/lock/session_lock.h"

#include <memory>

#include "core/lock/lock_manager.h"
#include "core/vault/vault.h"
#include "core/shared/wallet_session.h"

namespace zuzu {

void lock_for_session(Core& core, SessionSignal signal) {
  // The read and the lock happen in one section, so a policy saved in between cannot slip by.
  const bool locked = core.lock_state.update([](LockState& s) {
    if (!s.vault || !s.unlocked || !s.vault->policy.onSleep) return false;
    vault::lock(s);
    return true;
  });
  if (!locked) return;
  close_wallet_session(core, "locked");
  emit_lock(core, signal == SessionSignal::sleeping ? kSleepWhy : kScreenLockedWhy);
}

void start_session_watch(Core& core) {
  if (!core.platform.session) return;
  std::weak_ptr<Core> weak = core.weak_from_this();
  core.platform.session->watch([weak](SessionSignal signal) {
    auto core = weak.lock();
    if (!core || core->stopping) return;
    // Off the signal's thread: the lock emits events and may close a wallet session.
    core->post([c = core.get(), signal] { lock_for_session(*c, signal); });
  });
}

}  // namespace zuzu
