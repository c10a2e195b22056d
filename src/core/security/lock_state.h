#pragma once
// The process's lock and vault state. The core keeps exactly one, behind one mutex; every vault
// operation takes it by reference with that mutex held.
#include <cstdint>
#include <optional>

#include "core/security/kdf.h"
#include "core/security/secret_buffer.h"
#include "core/security/vault_file.h"

namespace zuzu {

struct LockState {
  std::optional<VaultFile> vault;     // absent: setup is needed
  std::optional<SecretBuffer> token;  // the device token, kept while locked
  std::uint64_t last_activity = 0;    // wall-clock ms of the last activity while unlocked
  // The same moment on the monotonic clock. Idle time is measured on this one, so setting the
  // wall clock back cannot postpone the idle lock. Set by the core wherever it sets the other.
  std::uint64_t last_activity_mono = 0;
  Kdf new_vault_kdf{};                // cost of new salts (tests lower it)
  bool unlocked = false;
  std::optional<SecretBuffer> data_key;  // present only while unlocked
  bool tampered = false;                 // policy MAC failed and the policy was reset
  // The store could not be read at start-up: whether a vault exists is unknown until it can.
  bool store_unavailable = false;
  // Counts every lock. A secret check notes it before its key derivation, which runs without the
  // mutex, and opens nothing when a lock came in the meantime.
  std::uint64_t lock_epoch = 0;
  // The buffers zero the data key and the token when the state is destroyed.
};

}  // namespace zuzu
