#pragma once
// Vault operations over the lock state. Each one expects the caller to hold the lock state's
// mutex for its whole run (the key derivation and the credential-store calls included), so two
// secret attempts never interleave. Time is passed in as wall-clock ms since the Unix epoch;
// nothing here reads a clock.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/platform.h"
#include "core/security/lock_error.h"
#include "core/security/lock_state.h"
#include "core/security/policy.h"
#include "core/security/secret_buffer.h"
#include "core/security/vault_file.h"

namespace zuzu::vault {

inline constexpr std::string_view kVaultEntry = "vault";
inline constexpr std::string_view kQuickKeyEntry = "quick-key";
inline constexpr std::string_view kDeviceTokenEntry = "device-token";
inline constexpr std::uint32_t kMaxFails = 10;
// While the store could not be read at start-up. Linux wording: the store is the desktop's
// Secret Service keyring.
inline constexpr std::string_view kKeyringUnavailable =
    "can't reach your system keyring — Zuzu will keep trying";

// Exactly 46 bytes behind the service's device-token prefix.
[[nodiscard]] bool is_well_formed_token(std::string_view token) noexcept;

// Start-up: reads the record (anything unreadable means no vault; a store that cannot be asked
// sets store_unavailable instead) and, when the policy lets the program open without the secret,
// unlocks with the quick key or resets a tampered policy.
// Everything in `state` is replaced except new_vault_kdf, which the caller may have set first.
void load_at_startup(LockState& state, CredentialStore& store, std::uint64_t now);

[[nodiscard]] std::expected<void, std::string> save(const VaultFile& file, CredentialStore& store);

// Base64 HMAC-SHA256(data key, serialize_policy(policy)).
[[nodiscard]] std::string policy_mac(const SecretBuffer& data_key, const Policy& policy);
[[nodiscard]] bool verify_policy_mac(const SecretBuffer& data_key, const Policy& policy,
                                     std::string_view stored_mac);

// lock_setup: a new vault under `secret`, unlocked on success. A token waiting in the
// "device-token" entry is moved into it.
[[nodiscard]] std::expected<void, std::string> create_vault(
    LockState& state, CredentialStore& store, std::string_view secret, bool touch_unlock_wish,
    bool biometrics_available, std::uint64_t now);

// create_vault in steps, so that the key derivation can run without the lock state's mutex:
// refuse_new_vault (mutex held), the secret rules and wrap_data_key (no mutex), then
// create_wrapped_vault (mutex held), which refuses again if a vault came in meanwhile.
struct WrappedKey {
  std::string salt;  // base64
  Kdf kdf;
  std::string wdek;
};
[[nodiscard]] std::optional<std::string> refuse_new_vault(const LockState& state);
// A fresh salt, the wrapping key derived from the secret under it, the data key sealed with it.
[[nodiscard]] std::expected<WrappedKey, std::string> wrap_data_key(std::string_view secret,
                                                                   const Kdf& kdf,
                                                                   const SecretBuffer& data_key);
[[nodiscard]] std::expected<void, std::string> create_wrapped_vault(
    LockState& state, CredentialStore& store, SecretKind kind, WrappedKey wrapped,
    const SecretBuffer& data_key, bool touch_unlock_wish, bool biometrics_available,
    std::uint64_t now);

inline constexpr std::uint64_t kLongestWaitMs = 1'800'000;

// The data key for the right secret. Wrong secrets are counted in the record, make the next try
// wait, and the tenth in a row wipes the vault. Runs the key derivation with the caller's lock
// held; the lock commands use the three steps below instead.
[[nodiscard]] std::expected<SecretBuffer, LockError> verify_secret(LockState& state,
                                                                   CredentialStore& store,
                                                                   std::string_view secret,
                                                                   std::uint64_t now);

// verify_secret in three steps, so that the key derivation can run without the lock state's
// mutex: begin (mutex held) copies what the derivation needs, derive (no mutex) runs Argon2id,
// finish (mutex held again) does the bookkeeping against the record begin saw. Callers keep two
// checks from interleaving by other means.
struct SecretCheck {
  std::vector<unsigned char> salt;
  Kdf kdf;
  std::string wdek;
  std::uint64_t lock_epoch = 0;  // the state's count of locks when the check began
};
[[nodiscard]] std::expected<SecretCheck, LockError> begin_secret_check(LockState& state,
                                                                       CredentialStore& store,
                                                                       std::uint64_t now);
// The data key when the secret is right, nullopt when it is wrong, or the derivation's own
// error text.
[[nodiscard]] std::expected<std::optional<SecretBuffer>, std::string> derive_data_key(
    const SecretCheck& check, std::string_view secret);
[[nodiscard]] std::expected<SecretBuffer, LockError> finish_secret_check(
    LockState& state, CredentialStore& store, const SecretCheck& check,
    std::optional<SecretBuffer> data_key, std::uint64_t now);

// Unlocks with a data key from verify_secret or the quick key.
[[nodiscard]] std::expected<void, std::string> open_with_data_key(LockState& state,
                                                                  CredentialStore& store,
                                                                  const SecretBuffer& data_key,
                                                                  std::uint64_t now);

// Re-wraps the same data key under a new secret; "tok", "mac" and the quick key stay valid and
// the lock does not open or close. Failure texts come back as LockError::Kind::message.
[[nodiscard]] std::expected<void, LockError> change_secret(LockState& state, CredentialStore& store,
                                                           std::string_view old_secret,
                                                           std::string_view new_secret,
                                                           std::uint64_t now);

// change_secret's last step, once the new secret passed the rules and the old one was verified.
[[nodiscard]] std::expected<void, std::string> replace_secret(LockState& state,
                                                              CredentialStore& store,
                                                              std::string_view new_secret,
                                                              SecretKind kind,
                                                              const SecretBuffer& data_key);

// The stored policy did not match its MAC: back to the default policy under a fresh MAC.
void reset_tampered_policy(LockState& state, CredentialStore& store, const SecretBuffer& data_key);

// Writes the quick key when the vault's policy needs one, deletes it otherwise.
[[nodiscard]] std::expected<void, std::string> update_quick_key(
    const std::optional<VaultFile>& vault, CredentialStore& store, const SecretBuffer& data_key);
[[nodiscard]] std::optional<SecretBuffer> read_quick_key(CredentialStore& store);

// Device linking: seals the new token into the vault and keeps it in memory.
[[nodiscard]] std::expected<void, std::string> store_token(LockState& state, CredentialStore& store,
                                                           std::string_view token,
                                                           const SecretBuffer& data_key);

// set_lock_policy after the secret was verified: stores the policy under a fresh MAC, updates
// the quick key and clears the tamper flag.
[[nodiscard]] std::expected<void, std::string> save_policy(LockState& state, CredentialStore& store,
                                                           const SecretBuffer& data_key,
                                                           const Policy& policy);

// The service no longer accepts the token: forget it in memory, in the vault (a failed save is
// ignored) and in the "device-token" entry. The vault and the lock otherwise stay.
void drop_token(LockState& state, CredentialStore& store);

[[nodiscard]] bool has_device_token(const LockState& state, CredentialStore& store);

// Deletes all three entries, forgets the record and the token, and locks.
void wipe(LockState& state, CredentialStore& store);

// Forgets the data key. The token and the record stay.
void lock(LockState& state) noexcept;

}  // namespace zuzu::vault
