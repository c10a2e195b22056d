#include "core/app/status.h"

#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/vault/vault.h"

namespace zuzu {

Result cmd_status(Core& core, const Args&) {
  // Not one snapshot: each member is read under its own lock in turn, and the page refreshes on
  // every event that could make two of them disagree.
  const bool linked = core.lock_state.inspect(
      [&](const LockState& s) { return vault::has_device_token(s, *core.platform.store); });
  json lock = lock_state_json(core);
  const Prefs prefs = core.prefs.read();
  return json{
      {"linked", linked},
      {"lock", std::move(lock)},
      {"paused", core.paused.load()},
      {"prefs", {{"clipboard", prefs.clipboard}, {"calls", prefs.calls}}},
      {"origin", core.http->origin()},
      {"version", ZUZU_VERSION},
      {"ai", core.ai_calls.load()},
  };
}

}  // namespace zuzu
