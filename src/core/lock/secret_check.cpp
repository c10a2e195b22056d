#include "core/lock/secret_check.h"

#include <mutex>

#include "core/base/core.h"
#include "core/vault/vault.h"

namespace zuzu {

std::expected<void, LockError> verify_secret_outside_lock(Core& core, std::string_view secret,
                                            const AfterRightSecret& then) {
  std::lock_guard one_at_a_time(core.secret_checks);
  CredentialStore& store = *core.platform.store;
  auto check = core.lock_state.update(
      [&](LockState& s) { return vault::begin_secret_check(s, store, core.clock.wall_ms()); });
  if (!check) return std::unexpected(std::move(check.error()));
  auto key = vault::derive_data_key(*check, secret);
  if (!key) return std::unexpected(LockError::text(key.error()));
  return core.lock_state.update([&](LockState& s) -> std::expected<void, LockError> {
    auto data_key =
        vault::finish_secret_check(s, store, *check, std::move(*key), core.clock.wall_ms());
    if (!data_key) return std::unexpected(std::move(data_key.error()));
    if (!then) return {};
    return then(s, *data_key, check->lock_epoch);
  });
}

}  // namespace zuzu
