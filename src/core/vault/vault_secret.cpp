// The vault operations that derive keys from the user's secret: create, verify, change.
#include <algorithm>
#include <array>
#include <utility>

#include "core/security/base64.h"
#include "core/security/bytes.h"
#include "core/security/kdf.h"
#include "core/security/labels.h"
#include "core/security/random.h"
#include "core/security/sealed_value.h"
#include "core/security/secret_rules.h"
#include "core/vault/vault.h"
#include "core/vault/vault_internal.h"

namespace zuzu::vault {
namespace {

// Wait before the next try after the 4th, 5th, … wrong secret in a row; the last entry holds
// for every later one. The first three wrong secrets cost nothing but a try.
constexpr std::uint32_t kFreeFails = 3;
constexpr std::array<std::uint64_t, 6> kWaitsMs{30000,  60000,  120000,
                                                300000, 900000, kLongestWaitMs};

std::uint64_t wait_after(std::uint64_t fails_before) {
  if (fails_before + 1 <= kFreeFails) return 0;
  const std::uint64_t index =
      std::min<std::uint64_t>(fails_before - kFreeFails, kWaitsMs.size() - 1);
  return kWaitsMs[index];
}

}  // namespace

std::expected<WrappedKey, std::string> wrap_data_key(std::string_view secret, const Kdf& kdf,
                                                     const SecretBuffer& data_key) {
  const std::vector<unsigned char> salt = crypto::random_public(crypto::kSaltSize);
  const auto wrapping_key = crypto::argon2id(secret, salt, kdf);
  if (!wrapping_key) return std::unexpected(wrapping_key.error());
  auto wdek = crypto::seal(wrapping_key->bytes(), data_key.bytes(), labels::kDataKey);
  if (!wdek) return std::unexpected(std::string(kDamaged));
  return WrappedKey{crypto::base64_encode(salt), kdf, std::move(*wdek)};
}

std::optional<std::string> refuse_new_vault(const LockState& state) {
  if (state.vault) return std::string("a PIN is already set — change it in Settings");
  if (state.store_unavailable) return std::string(kKeyringUnavailable);
  return std::nullopt;
}

std::expected<void, std::string> create_vault(LockState& state, CredentialStore& store,
                                              std::string_view secret, bool touch_unlock_wish,
                                              bool biometrics_available, std::uint64_t now) {
  if (auto refusal = refuse_new_vault(state)) return std::unexpected(std::move(*refusal));
  const auto kind = check_secret(secret);
  if (!kind) return std::unexpected(kind.error());
  const SecretBuffer data_key = crypto::random_secret(kDataKeySize);
  auto wrapped = wrap_data_key(secret, state.new_vault_kdf, data_key);
  if (!wrapped) return std::unexpected(wrapped.error());
  return create_wrapped_vault(state, store, *kind, std::move(*wrapped), data_key,
                              touch_unlock_wish, biometrics_available, now);
}

std::expected<void, std::string> create_wrapped_vault(LockState& state, CredentialStore& store,
                                                      SecretKind kind, WrappedKey wrapped,
                                                      const SecretBuffer& data_key,
                                                      bool touch_unlock_wish,
                                                      bool biometrics_available,
                                                      std::uint64_t now) {
  // Again: a vault may have come in while the key was derived.
  if (auto refusal = refuse_new_vault(state)) return std::unexpected(std::move(*refusal));
  Policy policy = default_policy();
  policy.touchId = touch_unlock_wish && biometrics_available;

  // A token left by an earlier link in the plain "device-token" entry moves into the vault; the
  // plain entry is deleted only once the vault holding it is safely written.
  std::optional<std::string> tok;
  if (const auto waiting = read_secret_entry(store, kDeviceTokenEntry);
      waiting && is_well_formed_token(waiting->view())) {
    tok = crypto::seal(data_key.bytes(), waiting->bytes(), labels::kToken);
  }

  VaultFile file;
  file.v = 1;
  file.kind = kind;
  file.salt = std::move(wrapped.salt);
  file.kdf = wrapped.kdf;
  file.wdek = std::move(wrapped.wdek);
  file.tok = tok;
  file.policy = policy;
  file.mac = policy_mac(data_key, policy);
  file.attempts = Attempts{};
  state.vault = std::move(file);

  if (auto saved = save(*state.vault, store); !saved) return saved;
  if (auto quick = update_quick_key(state.vault, store, data_key); !quick) return quick;
  if (tok) store.remove(kDeviceTokenEntry);
  return open_with_data_key(state, store, data_key, now);
}

std::expected<SecretCheck, LockError> begin_secret_check(LockState& state, CredentialStore& store,
                                                        std::uint64_t now) {
  if (state.store_unavailable) {
    return std::unexpected(LockError::text(std::string(kKeyringUnavailable)));
  }
  if (!state.vault) return std::unexpected(LockError::no_vault());
  VaultFile& file = *state.vault;
  // No wait is longer than the schedule's longest. An "until" further out (an edited record, or
  // the clock set back since) is brought back to that, so the wait always ends.
  if (file.attempts.until > now && file.attempts.until - now > kLongestWaitMs) {
    file.attempts.until = now + kLongestWaitMs;
    (void)save(file, store);
  }
  // Refused before any key derivation, so a locked-out vault answers at once and the try is
  // not counted.
  if (now < file.attempts.until) return std::unexpected(LockError::wait(file.attempts.until - now));
  // A cost past the bound cannot come from this program: the record was edited or damaged, and
  // deriving with it could keep every attempt busy for minutes or for ever.
  if (!crypto::cost_within_bound(file.kdf)) {
    return std::unexpected(LockError::text(std::string(kDamaged)));
  }
  auto salt = crypto::base64_decode(file.salt);
  if (!salt) return std::unexpected(LockError::text(std::string(kDamaged)));
  return SecretCheck{std::move(*salt), file.kdf, file.wdek, state.lock_epoch};
}

std::expected<std::optional<SecretBuffer>, std::string> derive_data_key(const SecretCheck& check,
                                                                        std::string_view secret) {
  // A derivation the library refuses says nothing about the secret: report it, count nothing.
  const auto wrapping_key = crypto::argon2id(secret, check.salt, check.kdf);
  if (!wrapping_key) return std::unexpected(wrapping_key.error());
  std::optional<SecretBuffer> data_key =
      crypto::open(wrapping_key->bytes(), check.wdek, labels::kDataKey);
  if (data_key && data_key->size() == kDataKeySize) return data_key;
  return std::optional<SecretBuffer>();
}

std::expected<SecretBuffer, LockError> finish_secret_check(LockState& state,
                                                           CredentialStore& store,
                                                           const SecretCheck& check,
                                                           std::optional<SecretBuffer> data_key,
                                                           std::uint64_t now) {
  // The record may have gone (unlinked) or been replaced while the key was derived; a result
  // for another record means nothing for this one.
  if (!state.vault || state.vault->wdek != check.wdek ||
      crypto::base64_decode(state.vault->salt) != std::optional(check.salt)) {
    return std::unexpected(LockError::no_vault());
  }
  VaultFile& file = *state.vault;
  if (data_key) {
    if (file.attempts != Attempts{}) {
      file.attempts = Attempts{};
      (void)save(file, store);
    }
    return std::move(*data_key);
  }

  // Widened so a hand-edited "fails" near the 32-bit limit cannot wrap around to a fresh start.
  const std::uint64_t before = file.attempts.fails;
  if (before + 1 >= kMaxFails) {
    wipe(state, store);
    return std::unexpected(LockError::wiped());
  }
  const std::uint64_t wait = wait_after(before);
  file.attempts.until = now + wait;
  file.attempts.fails = static_cast<std::uint32_t>(before + 1);
  (void)save(file, store);
  return std::unexpected(
      LockError::wrong(wait, static_cast<std::uint32_t>(kMaxFails - 1 - before)));
}

std::expected<SecretBuffer, LockError> verify_secret(LockState& state, CredentialStore& store,
                                                     std::string_view secret, std::uint64_t now) {
  auto check = begin_secret_check(state, store, now);
  if (!check) return std::unexpected(std::move(check.error()));
  auto key = derive_data_key(*check, secret);
  if (!key) return std::unexpected(LockError::text(key.error()));
  return finish_secret_check(state, store, *check, std::move(*key), now);
}

std::expected<void, std::string> replace_secret(LockState& state, CredentialStore& store,
                                                std::string_view new_secret, SecretKind kind,
                                                const SecretBuffer& data_key) {
  auto wrapped = wrap_data_key(new_secret, state.new_vault_kdf, data_key);
  if (!wrapped) return std::unexpected(wrapped.error());
  if (!state.vault) return {};

  // Only a written change is kept: were a failed write kept in memory, the next bookkeeping save
  // would silently switch the vault to the secret the user was told had not been set.
  VaultFile updated = *state.vault;
  updated.kind = kind;
  updated.salt = std::move(wrapped->salt);
  updated.kdf = wrapped->kdf;
  updated.wdek = std::move(wrapped->wdek);
  if (auto saved = save(updated, store); !saved) return saved;
  state.vault = std::move(updated);
  return {};
}

std::expected<void, LockError> change_secret(LockState& state, CredentialStore& store,
                                             std::string_view old_secret,
                                             std::string_view new_secret, std::uint64_t now) {
  const auto kind = check_secret(new_secret);
  if (!kind) return std::unexpected(LockError::text(kind.error()));
  auto data_key = verify_secret(state, store, old_secret, now);
  if (!data_key) return std::unexpected(std::move(data_key.error()));
  if (auto replaced = replace_secret(state, store, new_secret, *kind, *data_key); !replaced) {
    return std::unexpected(LockError::text(replaced.error()));
  }
  return {};
}

}  // namespace zuzu::vault
