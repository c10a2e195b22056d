#pragma once
// The user's secret checked against the vault without holding the lock state across the key
// derivation: `lock_state`, `lock_now`, `activity` and `status` answer at once while Argon2id
// runs, and a lock that comes in meanwhile is seen by the step that would open the vault.
#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

#include "core/security/lock_error.h"
#include "core/security/lock_state.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

class Core;

// Runs under the lock state's mutex, in the same section as the bookkeeping of a right secret.
// `lock_epoch` is the state's count of locks from before the derivation.
using AfterRightSecret = std::function<std::expected<void, LockError>(
    LockState& state, const SecretBuffer& data_key, std::uint64_t lock_epoch)>;

[[nodiscard]] std::expected<void, LockError> verify_secret_outside_lock(Core& core,
                                                                        std::string_view secret,
                                                          const AfterRightSecret& then);

}  // namespace zuzu
