#include "core/lock/store_retry.h"

#include "core/alerts/alert_poller.h"
#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/vault/vault.h"

namespace zuzu {

bool retry_unavailable_store(Core& core) {
  struct Before {
    bool down = false;
    Kdf new_vault_kdf;
  };
  const Before before = core.lock_state.inspect(
      [](const LockState& s) { return Before{s.store_unavailable, s.new_vault_kdf}; });
  if (!before.down) return true;

  // Loaded aside, without the lock state's mutex: the store may block for seconds.
  LockState fresh;
  fresh.new_vault_kdf = before.new_vault_kdf;
  vault::load_at_startup(fresh, *core.platform.store, core.clock.wall_ms());
  if (fresh.store_unavailable) return false;
  fresh.last_activity_mono = core.clock.mono_ms();

  const bool taken = core.lock_state.update([&](LockState& s) {
    // Another retry may have been first.
    if (!s.store_unavailable) return false;
    fresh.lock_epoch = s.lock_epoch + 1;
    s = std::move(fresh);
    return true;
  });
  if (taken) {
    restart_alert_poller(core);  // only when the launch unlock brought a token into memory
    emit_lock(core, nullptr);
  }
  return true;
}

}  // namespace zuzu
