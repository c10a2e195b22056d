// The vault operations that do not derive keys: the record, the quick key, the token, wipe, lock.
#include <utility>

#include <sodium.h>

#include "core/security/base64.h"
#include "core/security/bytes.h"
#include "core/security/hmac.h"
#include "core/security/labels.h"
#include "core/security/sealed_value.h"
#include "core/security/utf8.h"
#include "core/vault/vault.h"
#include "core/vault/vault_internal.h"

namespace zuzu::vault {

// A failed store read and an absent entry both come back as nullopt, so a caller that must tell
// them apart reads the store itself, as load_at_startup does.
std::optional<SecretBuffer> read_secret_entry(CredentialStore& store, std::string_view entry) {
  StoreRead text = store.read(entry);
  if (!text || !*text) return std::nullopt;
  SecretBuffer out = SecretBuffer::from_text(**text);
  // The store hands back an ordinary string; clear it before it is freed.
  if (!(*text)->empty()) sodium_memzero((*text)->data(), (*text)->size());
  return out;
}

// Checks length and prefix only; the characters after the prefix are not looked at.
bool is_well_formed_token(std::string_view token) noexcept {
  return token.size() == labels::kDeviceTokenSize && token.starts_with(labels::kDeviceTokenPrefix);
}

std::expected<void, std::string> save(const VaultFile& file, CredentialStore& store) {
  return store.write(kVaultEntry, serialize_vault_file(file));
}

// The MAC covers the text serialize_policy produces, so equal policies must serialize to the same
// bytes or a stored MAC stops matching.
std::string policy_mac(const SecretBuffer& data_key, const Policy& policy) {
  const SecretBuffer mac =
      crypto::hmac_sha256(data_key.bytes(), as_bytes(serialize_policy(policy)));
  return crypto::base64_encode(mac.bytes());
}

bool verify_policy_mac(const SecretBuffer& data_key, const Policy& policy,
                       std::string_view stored_mac) {
  const auto stored = crypto::base64_decode(stored_mac);
  // Text that is not base64, or decodes to another length, counts as a mismatch, so callers treat
  // it like a changed policy.
  if (!stored || stored->size() != crypto::kMacSize) return false;
  const SecretBuffer fresh =
      crypto::hmac_sha256(data_key.bytes(), as_bytes(serialize_policy(policy)));
  return crypto::equal_constant_time(fresh.bytes(), *stored);
}

void load_at_startup(LockState& state, CredentialStore& store, std::uint64_t now) {
  // The assignment below replaces the whole state, so this setting is carried across it by hand.
  const Kdf new_vault_kdf = state.new_vault_kdf;
  state = LockState{};
  state.new_vault_kdf = new_vault_kdf;
  state.last_activity = now;

  const StoreRead text = store.read(kVaultEntry);
  if (!text) {
    // Not "no vault": the store could not say. Nothing may be created over what it holds.
    state.store_unavailable = true;
    return;
  }
  if (*text) {
    if (auto file = parse_vault_file(**text)) state.vault = std::move(*file);
  }
  // With onLaunch set the quick key is not even read, and startup ends with the vault locked.
  if (!state.vault || state.vault->policy.onLaunch) return;

  const std::optional<SecretBuffer> quick_key = read_quick_key(store);
  if (!quick_key) return;
  if (verify_policy_mac(*quick_key, state.vault->policy, state.vault->mac)) {
    // A damaged token leaves the program locked; the user unlocks with the secret and sees why.
    (void)open_with_data_key(state, store, *quick_key, now);
  } else {
    // The quick key has the right size but the policy does not match under it: the default policy
    // takes its place and the vault stays locked.
    reset_tampered_policy(state, store, *quick_key);
  }
}

// The policy is checked first, then the token, and the data key and the unlocked flag are set
// last, so an error return does not open the vault. A policy mismatch is not an error: the policy
// is reset and the open goes on.
std::expected<void, std::string> open_with_data_key(LockState& state, CredentialStore& store,
                                                    const SecretBuffer& data_key,
                                                    std::uint64_t now) {
  if (!state.vault) return std::unexpected(std::string(kNeedVault));
  // Any other size would fail the MAC and reset the policy under a key that is not the vault's.
  if (data_key.size() != kDataKeySize) return std::unexpected(std::string(kDamaged));

  if (!verify_policy_mac(data_key, state.vault->policy, state.vault->mac)) {
    reset_tampered_policy(state, store, data_key);
  }
  if (state.vault->tok) {
    std::optional<SecretBuffer> token =
        crypto::open(data_key.bytes(), *state.vault->tok, labels::kToken);
    if (!token) {
      return std::unexpected(std::string("the saved token is damaged — unlink and connect again"));
    }
    if (!utf8::valid(token->view())) return std::unexpected(std::string(kBadToken));
    // Anything else that opens is not a token the service issued; unlock without one.
    if (is_well_formed_token(token->view())) state.token = std::move(*token);
  }
  state.data_key = data_key;
  state.unlocked = true;
  state.last_activity = now;
  return {};
}

// The results of both writes are dropped: the record in memory already holds the default policy
// with a matching MAC, so this run goes on even if the store refuses. A later save_policy that
// succeeds clears the tampered flag.
void reset_tampered_policy(LockState& state, CredentialStore& store, const SecretBuffer& data_key) {
  state.tampered = true;
  if (!state.vault) return;
  state.vault->policy = default_policy();
  state.vault->mac = policy_mac(data_key, state.vault->policy);
  (void)save(*state.vault, store);
  (void)update_quick_key(state.vault, store, data_key);
}

// Makes the stored quick key follow the policy. With touchId off and onLaunch on it is removed;
// with touchId off and onLaunch off it is written. Without a vault it is removed too.
std::expected<void, std::string> update_quick_key(const std::optional<VaultFile>& vault,
                                                  CredentialStore& store,
                                                  const SecretBuffer& data_key) {
  if (vault && (vault->policy.touchId || !vault->policy.onLaunch)) {
    // The store holds text, so the key bytes go in as base64; read_quick_key reverses this.
    const SecretBuffer encoded = crypto::base64_encode_secret(data_key.bytes());
    return store.write(kQuickKeyEntry, encoded.view());
  }
  store.remove(kQuickKeyEntry);
  return {};
}

std::optional<SecretBuffer> read_quick_key(CredentialStore& store) {
  const std::optional<SecretBuffer> text = read_secret_entry(store, kQuickKeyEntry);
  if (!text) return std::nullopt;
  auto key = crypto::base64_decode_secret(text->view());
  // A key of the wrong size is treated as absent.
  if (!key || key->size() != kDataKeySize) return std::nullopt;
  return key;
}

// The data key must be the one the vault opens with, since open_with_data_key unseals the token
// with that key and the same label.
std::expected<void, std::string> store_token(LockState& state, CredentialStore& store,
                                             std::string_view token, const SecretBuffer& data_key) {
  if (!is_well_formed_token(token)) return std::unexpected(std::string(kBadToken));
  if (!state.vault) return std::unexpected(std::string(kNeedVault));
  auto sealed = crypto::seal(data_key.bytes(), as_bytes(token), labels::kToken);
  if (!sealed) return std::unexpected(std::string(kDamaged));
  // Commit only what was written: after a failed save neither the record nor the memory holds
  // the new token, so the two never disagree.
  VaultFile updated = *state.vault;
  updated.tok = std::move(*sealed);
  if (auto saved = save(updated, store); !saved) return saved;
  state.vault = std::move(updated);
  state.token = SecretBuffer::from_text(token);
  return {};
}

// Without a vault only the tampered flag is cleared. With one, the quick key comes last because
// update_quick_key reads the policy just committed to state.vault.
std::expected<void, std::string> save_policy(LockState& state, CredentialStore& store,
                                             const SecretBuffer& data_key, const Policy& policy) {
  if (state.vault) {
    VaultFile updated = *state.vault;
    updated.policy = policy;
    updated.mac = policy_mac(data_key, policy);
    if (auto saved = save(updated, store); !saved) return saved;
    state.vault = std::move(updated);
    if (auto quick = update_quick_key(state.vault, store, data_key); !quick) return quick;
  }
  state.tampered = false;
  return {};
}

// Clears the token from memory, from the sealed field of the record and from its own store entry.
void drop_token(LockState& state, CredentialStore& store) {
  state.token.reset();
  if (state.vault && state.vault->tok) {
    state.vault->tok.reset();
    (void)save(*state.vault, store);
  }
  store.remove(kDeviceTokenEntry);
}

// A sealed token counts without being opened, so this can answer while the vault is locked. The
// store is read only when neither memory nor the record has a token.
bool has_device_token(const LockState& state, CredentialStore& store) {
  if (state.token) return true;
  if (state.vault && state.vault->tok) return true;
  const auto waiting = read_secret_entry(store, kDeviceTokenEntry);
  return waiting && is_well_formed_token(waiting->view());
}

void wipe(LockState& state, CredentialStore& store) {
  store.remove(kVaultEntry);
  store.remove(kQuickKeyEntry);
  store.remove(kDeviceTokenEntry);
  state.vault.reset();
  state.token.reset();
  // lock leaves the record and the token alone, which is why both are reset before it.
  lock(state);
}

void lock(LockState& state) noexcept {
  // Raised on each call, even when already locked, so work begun earlier can notice a lock in
  // between; cmd_wallet_open compares epochs this way.
  ++state.lock_epoch;
  state.unlocked = false;
  state.data_key.reset();
}

}  // namespace zuzu::vault
