/*
 * Carries out the lock commands and guards access to the device token. The shared state is
 * core.lock_state, which is read and changed inside inspect and update callbacks; events, network
 * reports and poller starts follow once the callback has returned. Unlocking, policy changes and
 * secret changes go through verify_secret_outside_lock, whose callback receives the data key and
 * makes the change. Those commands copy the token beforehand, because a failed check may end in a
 * wipe and wipe_follow_up still needs the token to log out.
 */
#include "core/lock/lock_manager.h"

#include <algorithm>

#include "core/alerts/alert_poller.h"
#include "core/base/core.h"
#include "core/lock/secret_check.h"
#include "core/lock/store_retry.h"
#include "core/security/policy.h"
#include "core/security/random.h"
#include "core/security/secret_rules.h"
#include "core/shared/link_poll.h"
#include "core/shared/service_errors.h"
#include "core/shared/wallet_session.h"
#include "core/vault/vault.h"

namespace zuzu {
namespace {

constexpr const char* kNotConnected = "not connected — press Connect first";
constexpr const char* kTouchIdFailed = "Touch ID didn't unlock — use your PIN";

CredentialStore& store(Core& core) { return *core.platform.store; }

std::optional<SecretBuffer> token_copy(Core& core) {
  return core.lock_state.inspect([](const LockState& s) { return s.token; });
}

bool has_token(Core& core) {
  return core.lock_state.inspect([](const LockState& s) { return s.token.has_value(); });
}

// A wipe gets its follow-up before the error goes back to the caller; other kinds only become
// text. old_token must have been copied before the check that failed.
Result lock_failure(Core& core, const LockError& error,
                    const std::optional<SecretBuffer>& old_token) {
  if (error.kind == LockError::Kind::wiped) wipe_follow_up(core, old_token);
  return std::unexpected(lock_error_string(error));
}

}  // namespace

// The vault fields are read in one inspect call, so they all belong to the same moment. Without a
// vault the state reads as locked, with the default policy and no fails.
json lock_state_json(Core& core) {
  const std::uint64_t now = core.clock.wall_ms();
  return core.lock_state.inspect([&](const LockState& s) {
    const auto& vault = s.vault;
    // Comparing with now before subtracting keeps the unsigned difference from wrapping. With
    // until at 5000, a now of 2000 leaves 3000 before the cap, and a now of 6000 gives 0.
    const std::uint64_t until = vault ? vault->attempts.until : 0;
    json state{
        // While the store cannot be read nobody knows whether a vault exists: never invite the
        // user to set a PIN over one.
        {"setup", !vault && !s.store_unavailable},
        {"locked", !vault || !s.unlocked},
        {"live", s.token.has_value()},
        {"kind", vault ? json(std::string(secret_kind_name(vault->kind))) : json(nullptr)},
        {"policy", json(policy_to_json(vault ? vault->policy : default_policy()))},
        {"bio", core.biometrics_available},
        {"fails", vault ? vault->attempts.fails : 0},
        {"maxFails", vault::kMaxFails},
        // Never past the schedule's longest wait, which the next attempt also enforces.
        {"waitMs", until > now ? std::min(until - now, vault::kLongestWaitMs) : 0},
        {"tampered", s.tampered},
    };
    // Only while the store is unavailable, so the object is otherwise the same as ever.
    if (s.store_unavailable) state["keyring"] = std::string(vault::kKeyringUnavailable);
    return state;
  });
}

// The snapshot is taken here through another inspect, so call this after the change is stored and
// outside any lock_state callback. A null `why` means the event gives no reason.
void emit_lock(Core& core, const json& why) {
  json payload = lock_state_json(core);
  payload["why"] = why;
  core.emit("lock", payload);
}

// Link polling and pending proposals end before the page hears of the wipe. The "linked" event
// goes out first, then "lock" with the reason "wiped".
void wipe_follow_up(Core& core, const std::optional<SecretBuffer>& old_token) {
  end_link_poll(core);
  core.pending_proposals.update([](auto& proposals) { proposals.clear(); });
  if (old_token) {
    // The task holds its own copy of the token, since the caller's variable may be gone by the
    // time it runs. The reply is ignored: the wipe stands whether or not the logout gets through.
    core.post([&core, token = *old_token] {
      (void)core.http->send(
          {Form::authorised_post, "/api/desktop/logout", token.view(), json::object(), {}});
    });
  }
  core.emit("linked", json{{"linked", false}, {"why", kWipedText}});
  emit_lock(core, "wiped");
}

void report_lock_method(Core& core) {
  struct Report {
    SecretBuffer token;
    json body;
  };
  // Token, method and touchId are copied together under the lock state, so the report describes
  // one consistent vault, and the request itself runs later without holding that state. With no
  // vault or no token there is nothing to send.
  auto report = core.lock_state.inspect([](const LockState& s) -> std::optional<Report> {
    if (!s.vault || !s.token) return std::nullopt;
    return Report{*s.token, json{{"method", std::string(secret_kind_name(s.vault->kind))},
                                 {"touchId", s.vault->policy.touchId}}};
  });
  if (!report) return;
  core.post([&core, report = std::move(*report)] {
    (void)core.http->send(
        {Form::authorised_post, "/api/desktop/lock", report.token.view(), report.body, {}});
  });
}

// Does nothing when there is no vault or it is already locked, so the menu causes no repeated
// session close or "lock" event. The check and the lock share one update, which leaves no gap for
// another change between them.
void menu_lock(Core& core) {
  const bool was_open = core.lock_state.update([](LockState& s) {
    if (!s.vault || !s.unlocked) return false;
    vault::lock(s);
    return true;
  });
  if (!was_open) return;
  close_wallet_session(core, "locked");
  emit_lock(core, "locked");
}

// A token in memory is returned at once, without asking the store. Otherwise the error tells the
// cases apart: no stored token means not connected, a stored token with a vault means E_LOCKED,
// and one without a vault means E_SETUP.
std::expected<SecretBuffer, std::string> token_or_error(Core& core) {
  struct Gate {
    std::optional<SecretBuffer> token;
    bool vault = false;
  };
  auto gate = core.lock_state.inspect([](const LockState& s) {
    return Gate{s.token, s.vault.has_value()};
  });
  if (gate.token) return std::move(*gate.token);
  const bool linked =
      core.lock_state.inspect([&](const LockState& s) { return vault::has_device_token(s, store(core)); });
  if (!linked) return std::unexpected(std::string(kNotConnected));
  return std::unexpected(std::string(gate.vault ? "E_LOCKED" : "E_SETUP"));
}

// Decides whether a view may be shown and, if so, leaves the token lookup to token_or_error. A
// stored token without a vault is refused with E_SETUP. A locked vault is refused only when its
// policy has gateViews set; otherwise the outcome depends on whether a token is in memory.
std::expected<SecretBuffer, std::string> view_gate(Core& core) {
  const std::uint64_t now = core.clock.wall_ms();
  const std::uint64_t mono = core.clock.mono_ms();
  auto refusal = core.lock_state.update([&](LockState& s) -> std::optional<std::string> {
    if (!s.vault) {
      if (vault::has_device_token(s, store(core))) return "E_SETUP";
      return std::nullopt;
    }
    if (!s.unlocked) {
      if (s.vault->policy.gateViews) return "E_LOCKED";
      return std::nullopt;
    }
    // Viewing with an open vault counts as activity, and both clocks are stamped together so that
    // neither falls behind the other.
    s.last_activity = now;
    s.last_activity_mono = mono;
    return std::nullopt;
  });
  if (refusal) return std::unexpected(*refusal);
  return token_or_error(core);
}

Result cmd_lock_state(Core& core, const Args&) { return lock_state_json(core); }

Result cmd_lock_setup(Core& core, const Args& args) {
  // Never create over a vault the store could not show us.
  if (!retry_unavailable_store(core)) {
    return std::unexpected(std::string(vault::kKeyringUnavailable));
  }
  const SecretBuffer secret = args.secret("secret");
  const bool touch_id = args.boolean("touchId");
  // Noted before the vault is made, so the code after it can tell whether this setup is what
  // brought a token into memory.
  const bool had_token = has_token(core);
  std::expected<void, std::string> created;
  {
    // Like a secret check: one at a time, and the key derived without the lock state's mutex,
    // so the UI's lock commands answer meanwhile.
    std::lock_guard one_at_a_time(core.secret_checks);
    // An existing obstacle is reported before the secret is judged or a key derived.
    if (auto refusal = core.lock_state.inspect(vault::refuse_new_vault)) {
      return std::unexpected(std::move(*refusal));
    }
    const auto kind = check_secret(secret.view());
    if (!kind) return std::unexpected(kind.error());
    const Kdf kdf = core.lock_state.inspect([](const LockState& s) { return s.new_vault_kdf; });
    // The data key is random and not derived from the secret; the secret only wraps it.
    const SecretBuffer data_key = crypto::random_secret(crypto::kKeySize);
    auto wrapped = vault::wrap_data_key(secret.view(), kdf, data_key);
    if (!wrapped) return std::unexpected(wrapped.error());
    // Only this step needs the lock state's mutex: the wrapping is already done, so the vault is
    // created and the activity clock stamped in one short update.
    created = core.lock_state.update([&](LockState& s) {
      auto made = vault::create_wrapped_vault(s, store(core), *kind, std::move(*wrapped), data_key,
                                              touch_id, core.biometrics_available,
                                              core.clock.wall_ms());
      s.last_activity_mono = core.clock.mono_ms();
      return made;
    });
  }
  if (!created) return std::unexpected(created.error());
  // Only a token that appeared during this setup starts the poller and sends the report; one that
  // was there before leaves both alone.
  if (!had_token && has_token(core)) {
    start_alert_poller(core);
    report_lock_method(core);
  }
  emit_lock(core, "setup");
  return lock_state_json(core);
}

Result cmd_unlock(Core& core, const Args& args) {
  if (!retry_unavailable_store(core)) {
    return std::unexpected(std::string(vault::kKeyringUnavailable));
  }
  // Serves two ends: the logout after a wipe, and telling below whether unlocking brought a token
  // into memory.
  const auto old_token = token_copy(core);
  // A null secret selects the Touch ID path, which ends in an error either way: a request for the
  // PIN when the policy has it off, or the text that Touch ID didn't unlock.
  const auto secret = args.secret_or_null("secret");
  std::expected<void, LockError> opened;
  if (secret) {
    opened = verify_secret_outside_lock(
        core, secret->view(),
        [&](LockState& s, const SecretBuffer& key,
            std::uint64_t lock_epoch) -> std::expected<void, LockError> {
          // A lock that came in while the key was derived wins: the vault stays locked.
          if (s.lock_epoch != lock_epoch) return std::unexpected(LockError::locked());
          auto open = vault::open_with_data_key(s, store(core), key, core.clock.wall_ms());
          if (!open) return std::unexpected(LockError::text(open.error()));
          s.last_activity_mono = core.clock.mono_ms();
          return {};
        });
  } else {
    const bool touch = core.lock_state.inspect(
        [](const LockState& s) { return s.vault && s.vault->policy.touchId; });
    // No biometric prompt exists on this platform: it always reports itself unavailable.
    if (!touch) return std::unexpected(lock_error_string(LockError::need_pin()));
    opened = std::unexpected(LockError::text(kTouchIdFailed));
  }
  if (!opened) {
    // A wipe already emits its own "lock" event in wipe_follow_up, so it returns before the one
    // below. Other failures do emit, which gives the page the current fail count and waiting time.
    if (opened.error().kind == LockError::Kind::wiped) return lock_failure(core, opened.error(), old_token);
    emit_lock(core, nullptr);
    return std::unexpected(lock_error_string(opened.error()));
  }
  if (!old_token && has_token(core)) start_alert_poller(core);
  emit_lock(core, nullptr);
  return lock_state_json(core);
}

// Unlike menu_lock, this does not look at the earlier state: the wallet session is closed and the
// event sent even if the vault was already locked.
Result cmd_lock_now(Core& core, const Args&) {
  core.lock_state.update([](LockState& s) { vault::lock(s); });
  close_wallet_session(core, "locked");
  emit_lock(core, "locked");
  return nullptr;
}

Result cmd_activity(Core& core, const Args&) {
  const std::uint64_t now = core.clock.wall_ms();
  const std::uint64_t mono = core.clock.mono_ms();
  // Activity while locked is ignored, so the times keep describing the last use of an open vault.
  core.lock_state.update([&](LockState& s) {
    if (s.vault && s.unlocked) {
      s.last_activity = now;
      s.last_activity_mono = mono;
    }
  });
  return nullptr;
}

Result cmd_set_lock_policy(Core& core, const Args& args) {
  // Written out and parsed again so that parse_policy gets a plain nlohmann::json value.
  auto policy = parse_policy(nlohmann::json::parse(args.value("policy").dump()));
  if (!policy) return std::unexpected(invalid_args("set_lock_policy", "policy", policy.error()));
  // Shape and rules are both settled before the secret is checked, so a policy that cannot be
  // saved never reaches the key derivation.
  if (auto valid = validate_policy(*policy, core.biometrics_available); !valid) {
    return std::unexpected(valid.error());
  }
  const auto old_token = token_copy(core);
  const SecretBuffer secret = args.secret("secret");
  auto saved = verify_secret_outside_lock(
      core, secret.view(),
      [&](LockState& s, const SecretBuffer& key, std::uint64_t) -> std::expected<void, LockError> {
        if (auto ok = vault::save_policy(s, store(core), key, *policy); !ok) {
          return std::unexpected(LockError::text(ok.error()));
        }
        return {};
      });
  if (!saved) return lock_failure(core, saved.error(), old_token);
  // The report carries touchId from the policy, which may just have changed.
  report_lock_method(core);
  emit_lock(core, nullptr);
  return lock_state_json(core);
}

Result cmd_change_secret(Core& core, const Args& args) {
  const auto old_token = token_copy(core);
  const SecretBuffer old_secret = args.secret("oldSecret");
  const SecretBuffer new_secret = args.secret("newSecret");
  // The new secret is judged before the old one is verified, and the resulting kind is stored
  // along with it by replace_secret.
  const auto kind = check_secret(new_secret.view());
  if (!kind) return std::unexpected(kind.error());
  auto changed = verify_secret_outside_lock(
      core, old_secret.view(),
      [&](LockState& s, const SecretBuffer& key, std::uint64_t) -> std::expected<void, LockError> {
        // The callback gets the data key that the old secret opened and passes it on with the new
        // secret, so no fresh data key is made here.
        if (auto replaced = vault::replace_secret(s, store(core), new_secret.view(), *kind, key);
            !replaced) {
          return std::unexpected(LockError::text(replaced.error()));
        }
        return {};
      });
  if (!changed) return lock_failure(core, changed.error(), old_token);
  // The kind of secret may have changed, and it is what the report sends as the method.
  report_lock_method(core);
  return lock_state_json(core);
}

}  // namespace zuzu
