#include "core/wallet/step_up.h"

#include <sodium.h>

#include <algorithm>
#include <string_view>

#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/lock/secret_check.h"
#include "core/security/base64.h"
#include "core/security/bytes.h"
#include "core/security/labels.h"
#include "core/security/wallet_key.h"
#include "core/shared/service_errors.h"
#include "core/shared/wallet_session.h"
#include "core/vault/vault.h"

namespace zuzu {
namespace {

constexpr std::size_t kMaxNonceBytes = 64;

// The data key for the wallet key: the secret checked again, even while the vault is open. The
// key derivation runs outside the lock state, so the tray and the page stay answered meanwhile.
std::expected<SecretBuffer, LockError> data_key_for_wallet(Core& core,
                                                           const std::optional<SecretBuffer>& secret,
                                                           bool prompt_passed) {
  // Only an open vault opens the wallet: no secret is checked and no attempt counted otherwise.
  const bool open = core.lock_state.inspect([](const LockState& s) { return s.vault && s.unlocked; });
  if (!open) return std::unexpected(LockError::locked());
  if (secret) {
    std::optional<SecretBuffer> key;
    auto checked = verify_secret_outside_lock(
        core, secret->view(),
        [&](LockState& s, const SecretBuffer& data_key, std::uint64_t) -> std::expected<void, LockError> {
          if (!s.vault || !s.unlocked) return std::unexpected(LockError::locked());  // locked meanwhile
          key = data_key;
          return {};
        });
    if (!checked) return std::unexpected(std::move(checked.error()));
    return std::move(*key);
  }
  if (prompt_passed && core.lock_state.inspect([](const LockState& s) { return s.vault && s.vault->policy.touchId; })) {
    if (auto quick = vault::read_quick_key(*core.platform.store)) return std::move(*quick);
  }
  return std::unexpected(LockError::need_pin());
}

// The token goes out in a request header: nothing but visible ASCII may reach it.
bool well_formed_step_up(std::string_view token) {
  return token.size() == labels::kStepUpTokenSize && token.starts_with(labels::kStepUpPrefix) &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Whether the vault is still open and has not been locked since `epoch`.
bool open_since(Core& core, std::uint64_t epoch) {
  return core.lock_state.inspect(
      [&](const LockState& s) { return s.vault && s.unlocked && s.lock_epoch == epoch; });
}

const json* text_member(const json& answer, const char* key) {
  if (!answer.is_object()) return nullptr;
  auto it = answer.find(key);
  return it != answer.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

std::optional<std::string> wallet_pubkey(const SecretBuffer& data_key) {
  const auto pair = crypto::wallet_key_pair(data_key);
  if (!pair) return std::nullopt;
  return crypto::base64_encode(pair->public_key);
}

Result cmd_wallet_open(Core& core, const Args& args) {
  auto device_token = token_or_error(core);
  if (!device_token) return std::unexpected(device_token.error());
  const std::optional<SecretBuffer> old_token = *device_token;  // for a wipe follow-up
  const auto secret = args.secret_or_null("secret");
  // This platform has no biometric prompt: asking it always reports it unavailable.
  const bool prompt_passed = false;
  // Read before anything else: a close or a lock from here on wins over this open.
  const std::uint64_t generation = core.wallet_generation.load();
  const std::uint64_t epoch = core.lock_state.inspect([](const LockState& s) { return s.lock_epoch; });

  auto data_key = data_key_for_wallet(core, secret, prompt_passed);
  if (!data_key) {
    if (data_key.error().kind == LockError::Kind::wiped) {
      wipe_follow_up(core, old_token);
      return std::unexpected(std::string("E_WIPED"));
    }
    emit_lock(core, nullptr);
    return std::unexpected(lock_error_string(data_key.error()));
  }
  auto pair = crypto::wallet_key_pair(*data_key);
  data_key->clear();
  if (!pair) return std::unexpected(std::string("vault damaged"));

  auto challenge = core.http->send({Form::authorised_post, "/api/desktop/wallet/challenge",
                                    device_token->view(), json::object(), {}});
  if (!challenge) return std::unexpected(wallet_error_text(core, challenge.error(), device_token->view()));
  const json* nonce = text_member(*challenge, "nonce");
  if (!nonce || nonce->get_ref<const std::string&>().size() > kMaxNonceBytes) {
    return std::unexpected(std::string("bad challenge"));
  }
  const std::string message = std::string(labels::kStepUp) + ":" + nonce->get<std::string>();
  const auto signature = crypto::ed25519_sign(*pair, as_bytes(message));
  pair.reset();

  auto answer = core.http->send({Form::authorised_post, "/api/desktop/wallet/stepup",
                                 device_token->view(),
                                 json{{"nonce", *nonce}, {"sig", crypto::base64_encode(signature)}},
                                 {}});
  if (!answer) return std::unexpected(wallet_error_text(core, answer.error(), device_token->view()));
  json* token = answer->is_object() && answer->contains("token") ? &(*answer)["token"] : nullptr;
  SecretBuffer step_up;
  if (token && token->is_string()) {
    auto& text = token->get_ref<std::string&>();
    step_up = SecretBuffer::from_text(text);
    sodium_memzero(text.data(), text.size());
  }
  if (!well_formed_step_up(step_up.view())) return std::unexpected(std::string("bad step-up"));

  const std::uint64_t now = core.clock.wall_ms();
  std::uint64_t expires_at = now + kWalletSessionMs;
  // The service may end a session sooner, never later than five minutes by this desktop's clock.
  if (auto it = answer->find("expiresAt"); it != answer->end()) {
    const bool non_negative =
        it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0);
    if (non_negative && it->get<std::uint64_t>() <= expires_at) expires_at = it->get<std::uint64_t>();
  }
  // The page counts down to the wall-clock end; the session itself counts its length on both
  // clocks from here, so a clock set back can't stretch it.
  const std::uint64_t lasts_ms = expires_at > now ? expires_at - now : 0;
  if (!open_since(core, epoch)) return std::unexpected(std::string("E_LOCKED"));
  if (!open_wallet_session(core, generation, std::move(step_up), lasts_ms)) {
    return std::unexpected(std::string("E_WALLET_LOCKED"));
  }
  // A lock that fell between the look above and the install: it closes what it finds only once.
  if (!open_since(core, epoch)) {
    close_wallet_session(core, "locked");
    return std::unexpected(std::string("E_LOCKED"));
  }
  return json{{"open", true}, {"expiresAt", expires_at}, {"idle", kWalletIdleMs}};
}

}  // namespace zuzu
