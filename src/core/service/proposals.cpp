#include "core/service/proposals.h"

#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/lock/secret_check.h"
#include "core/shared/service_errors.h"
#include "core/vault/vault.h"

namespace zuzu {
namespace {

constexpr const char* kDialogTail =
    "\n\nThis sends the order to your korvallebot wallet right away. Once it's sent it can't be "
    "cancelled; you can sell afterwards.";

bool id_form_ok(const std::string& id) {
  if (id.size() < 8 || id.size() > 80) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string web_host(const Core& core) {
  const std::string& origin = core.http->origin();
  const auto scheme = origin.find("://");
  return scheme == std::string::npos ? origin : origin.substr(scheme + 3);
}

}  // namespace

Result cmd_confirm_proposal(Core& core, const Args& args) {
  const std::string id = args.text("id");
  auto proposal = core.pending_proposals.inspect([&](const auto& pending) -> std::optional<Proposal> {
    auto it = pending.find(id);
    if (it == pending.end()) return std::nullopt;
    return it->second;
  });
  if (!proposal) {
    return std::unexpected(std::string("that proposal isn't one Zuzu sent this session — ask her again"));
  }
  if (!proposal->via_bot) {
    return std::unexpected("this trade signs with your own wallet — finish it in the Terminal on " +
                           web_host(core));
  }
  if (proposal->needs_override) {
    return std::unexpected(std::string(
        "the scanner flags this token DANGER — if you really want it, confirm it in the Terminal "
        "with the typed override"));
  }

  struct LockView {
    bool every_trade = true, touch_id = false, open = false;
    std::optional<SecretBuffer> token;
  };
  const auto view = core.lock_state.inspect([](const LockState& s) {
    LockView v;
    if (s.vault) {
      v.every_trade = s.vault->policy.everyTrade;
      v.touch_id = s.vault->policy.touchId;
    }
    v.open = s.vault && s.unlocked;
    v.token = s.token;
    return v;
  });
  if (!view.open) return std::unexpected(std::string("E_LOCKED"));

  bool secret_verified = false;
  if (view.every_trade) {
    const auto secret = args.secret_or_null("secret");
    // No biometric prompt exists on this platform, so without a typed secret there is no way on.
    if (!secret) return std::unexpected(std::string("E_NEED_PIN"));
    auto checked = verify_secret_outside_lock(
        core, secret->view(),
        [](LockState& s, const SecretBuffer&, std::uint64_t) -> std::expected<void, LockError> {
          if (!s.vault || !s.unlocked) return std::unexpected(LockError::locked());
          return {};  // the key copy is zeroed as it goes out of scope
        });
    if (!checked) {
      if (checked.error().kind == LockError::Kind::wiped) {
        wipe_follow_up(core, view.token);
        return std::unexpected(std::string("E_WIPED"));
      }
      emit_lock(core, nullptr);
      return std::unexpected(lock_error_string(checked.error()));
    }
    secret_verified = true;
  }

  // The lock may have changed while the secret was checked.
  auto recheck = core.lock_state.inspect([&](const LockState& s) -> std::optional<std::string> {
    if (!s.vault || !s.unlocked) return "E_LOCKED";
    if (s.vault->policy.everyTrade && !secret_verified) return "E_NEED_PIN";
    return std::nullopt;
  });
  if (recheck) return std::unexpected(*recheck);
  auto token = token_or_error(core);
  if (!token) return std::unexpected(token.error());

  const bool buy = proposal->title.starts_with("BUY");
  const bool consent = core.platform.dialogs->confirm(
      "Confirm trade", proposal->dialog_text + kDialogTail, buy ? "Buy now" : "Sell now", "Cancel");
  if (!consent) return json{{"cancelled", true}};

  const std::uint64_t now = core.clock.wall_ms();
  core.lock_state.update([&](LockState& s) {
    if (s.unlocked) {
      s.last_activity = now;
      s.last_activity_mono = core.clock.mono_ms();
    }
  });
  if (!id_form_ok(id)) return std::unexpected(std::string("bad id"));
  auto answer = core.http->send({Form::authorised_post, "/api/desktop/proposals/" + id,
                                 token->view(), json{{"action", "confirm"}}, {}});
  if (!answer) return std::unexpected(service_error_text(core, answer.error(), token->view()));
  core.pending_proposals.update([&](auto& pending) { pending.erase(id); });
  return std::move(*answer);
}

Result cmd_cancel_proposal(Core& core, const Args& args) {
  auto token = token_or_error(core);
  if (!token) return std::unexpected(token.error());
  const std::string id = args.text("id");
  if (!id_form_ok(id)) return std::unexpected(std::string("bad id"));
  auto answer = core.http->send({Form::authorised_post, "/api/desktop/proposals/" + id,
                                 token->view(), json{{"action", "cancel"}}, {}});
  if (!answer) return std::unexpected(service_error_text(core, answer.error(), token->view()));
  core.pending_proposals.update([&](auto& pending) { pending.erase(id); });
  return std::move(*answer);
}

}  // namespace zuzu
