/*
 * Passes wallet requests from the page to the service and guards them on this side. The state and
 * enable commands need a device token and an open vault, whose key gives the public key they send.
 * The call command also needs a step-up session, whose token goes out with the action. Withdrawals
 * and bridge confirms first show a dialog built on this side. Bridge answers leave their dialog
 * text in core.wallet_map, where a later confirm finds it by draft id, so a quote has to come
 * before its confirm.
 */
#include "core/wallet/wallet_commands.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/shared/service_errors.h"
#include "core/shared/wallet_session.h"
#include "core/wallet/step_up.h"
#include "core/wallet/wallet_texts.h"

namespace zuzu {
namespace {

constexpr std::array<std::string_view, 6> kActions = {"overview", "settings", "withdraw",
                                                      "withdraw-status", "bridge", "trusted"};
constexpr std::size_t kMaxBodyBytes = 3000;
constexpr std::size_t kMaxDrafts = 21;
constexpr std::string_view kQuoteExpired = "that quote expired — get a new one";

// The pubkey text of the open vault's wallet key, or "E_LOCKED".
std::expected<std::string, std::string> open_vault_pubkey(Core& core) {
  // Copies the key out of the lock state, so the key pair is derived after inspect has returned. A
  // key that wallet_pubkey refuses ends as "E_LOCKED" too.
  auto key = core.lock_state.inspect([](const LockState& s) -> std::optional<SecretBuffer> {
    if (!s.vault || !s.unlocked || !s.data_key) return std::nullopt;
    return *s.data_key;
  });
  auto pubkey = key ? wallet_pubkey(*key) : std::nullopt;
  if (!pubkey) return std::unexpected(std::string("E_LOCKED"));
  return *pubkey;
}

bool vault_open(Core& core) {
  return core.lock_state.inspect([](const LockState& s) { return s.vault && s.unlocked; });
}

bool session_open_now(Core& core) {
  const Instant now = core.clock.now();
  return core.wallet_session.inspect(
      [&](const auto& session) { return session && wallet_session_open(*session, now); });
}

// A bridge confirm names the draft by id; a missing or non-text id looks up the empty text.
std::string draft_id_of(const json& body) {
  auto it = body.find("draftId");
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_bridge_confirm(const json& body) {
  auto it = body.find("op");
  return it != body.end() && it->is_string() && it->get_ref<const std::string&>() == "confirm";
}

// Runs on the answer to a confirm as well as to a quote; an answer without a draft id and both
// chain names stores nothing.
void keep_draft(Core& core, const json& answer) {
  auto draft = bridge_draft(answer);
  if (!draft) return;
  core.wallet_map.update([&](std::map<std::string, std::string>& drafts) {
    // A bounded memory of recent quotes: the 22nd starts it over.
    if (drafts.size() >= kMaxDrafts) drafts.clear();
    // A repeated id overwrites its earlier text, so the dialog shows the latest quote.
    drafts[draft->id] = std::move(draft->text);
  });
}

}  // namespace

Result cmd_wallet_state(Core& core, const Args&) {
  auto token = token_or_error(core);
  if (!token) return std::unexpected(token.error());
  auto pubkey = open_vault_pubkey(core);
  if (!pubkey) return std::unexpected(pubkey.error());
  auto answer = core.http->send({Form::authorised_post, "/api/desktop/wallet/state", token->view(),
                                 json{{"pubkey", *pubkey}}, {}});
  if (!answer) return std::unexpected(service_error_text(core, answer.error(), token->view()));
  // An answer that is not an object becomes an empty one, because a text key can't be set on an
  // array or a plain value.
  json state = answer->is_object() ? std::move(*answer) : json::object();
  // Set last, so this desktop's own view of the session replaces a "session" member in the answer.
  state["session"] = session_open_now(core);
  return state;
}

Result cmd_wallet_enable(Core& core, const Args&) {
  auto token = token_or_error(core);
  if (!token) return std::unexpected(token.error());
  auto pubkey = open_vault_pubkey(core);
  if (!pubkey) return std::unexpected(pubkey.error());
  return service_result(core,
                        core.http->send({Form::authorised_post, "/api/desktop/wallet/enable",
                                         token->view(), json{{"pubkey", *pubkey}}, {}}),
                        token->view());
}

Result cmd_wallet_call(Core& core, const Args& args) {
  const std::string action = args.text("action");
  // The action becomes part of the request path below, so only names from this list get through.
  if (std::find(kActions.begin(), kActions.end(), action) == kActions.end()) {
    return std::unexpected(std::string("unknown wallet action"));
  }
  auto token = token_or_error(core);
  if (!token) return std::unexpected(token.error());
  if (!vault_open(core)) {
    close_wallet_session(core, "locked");
    return std::unexpected(std::string("E_LOCKED"));
  }
  auto session = use_wallet_session(core);
  if (!session) return std::unexpected(session.error());

  const json& given = args.value("body");
  const json body = given.is_object() ? given : json::object();
  // Measured on the serialized text in bytes: 3000 passes, 3001 is refused.
  if (body.dump().size() > kMaxBodyBytes) return std::unexpected(std::string("too large"));

  // Stays empty for actions that need no dialog, including a bridge call whose op is not
  // "confirm"; those are sent straight away.
  std::optional<std::string> confirmation;
  if (action == "bridge" && is_bridge_confirm(body)) {
    const std::string id = draft_id_of(body);
    // The text comes from the stored quote, not from the page's body, so the user sees the figures
    // the service gave for that draft.
    confirmation = core.wallet_map.inspect([&](const auto& drafts) -> std::optional<std::string> {
      auto it = drafts.find(id);
      if (it == drafts.end()) return std::nullopt;
      return it->second;
    });
    if (!confirmation) return std::unexpected(std::string(kQuoteExpired));
  } else if (action == "withdraw") {
    auto text = withdrawal_text(body);
    if (!text) return std::unexpected(text.error());
    confirmation = std::move(*text);
  }
  if (confirmation) {
    const bool consent = core.platform.dialogs->confirm(
        action == "withdraw" ? "Confirm withdrawal" : "Confirm bridge", *confirmation, "Continue",
        "Cancel");
    // Declining is a normal result, not an error, and nothing is sent.
    if (!consent) return json{{"cancelled", true}};
    // The dialog waits for the user without limit: the vault may have locked or the session closed
    // (and even opened again) meanwhile. Consent given to that session ends with it.
    session->token.clear();
    if (!vault_open(core)) {
      close_wallet_session(core, "locked");
      return std::unexpected(std::string("E_LOCKED"));
    }
    auto again = use_wallet_session(core);
    if (!again) return std::unexpected(again.error());
    // An open session is not enough here: if it was closed and opened again during the dialog, the
    // generation differs and the consent no longer counts.
    if (again->generation != session->generation) return std::unexpected(std::string("E_WALLET_LOCKED"));
    session = std::move(again);
  }

  auto answer = core.http->send({Form::stepup_post, "/api/desktop/wallet/" + action,
                                 token->view(), body, session->token.view()});
  // Cleared before the answer is examined, so the failure path drops the token too.
  session->token.clear();
  if (!answer) return std::unexpected(wallet_error_text(core, answer.error(), token->view()));
  if (action == "bridge") keep_draft(core, *answer);
  return std::move(*answer);
}

}  // namespace zuzu
