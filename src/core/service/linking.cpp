#include "core/service/linking.h"

#include <sodium.h>

#include <algorithm>

#include "core/alerts/alert_poller.h"
#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/shared/link_poll.h"
#include "core/shared/service_errors.h"
#include "core/vault/vault.h"

namespace zuzu {
namespace {

constexpr std::uint64_t kDefaultInterval = 3, kMinInterval = 2, kMaxInterval = 30;
constexpr std::uint64_t kDefaultLifetime = 600, kMaxLifetime = 900;
constexpr std::uint64_t kGraceMs = 5000;
constexpr std::string_view kHintWord = "no_account";

// Any non-negative integer, also one past the signed 64-bit range (the clamps take it from there).
std::optional<std::uint64_t> non_negative(const json& answer, const char* key) {
  if (!answer.is_object()) return std::nullopt;
  auto it = answer.find(key);
  if (it == answer.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::uint64_t>();
  return std::nullopt;
}

// Forgets the pending code only while it is still `own`: a newer link_start may have put its
// own code there since.
void forget_code(Core& core, const std::string& own) {
  core.pending_link_code.update([&](std::optional<std::string>& code) {
    if (code && *code == own) code.reset();
  });
}

json member_or_null(const json& answer, const char* key) {
  if (!answer.is_object()) return nullptr;
  auto it = answer.find(key);
  return it == answer.end() ? json(nullptr) : *it;
}

// The link poll's answers carry the device token: they are read as secret_json, and only what
// is not secret is copied out of them.
const secret_json* secret_member(const secret_json& answer, const char* key) {
  if (!answer.is_object()) return nullptr;
  auto it = answer.find(key);
  return it == answer.end() ? nullptr : &*it;
}

std::string text_member(const secret_json& answer, const char* key) {
  const secret_json* value = secret_member(answer, key);
  if (!value || !value->is_string()) return {};
  const auto& text = value->get_ref<const secret_string&>();
  return std::string(text.data(), text.size());
}

struct LinkPoll {
  Core& core;
  std::uint64_t generation;
  std::uint64_t interval_s;
  std::uint64_t lifetime_s;
  SecretBuffer data_key;  // zeroed with the task, however it ends
  std::string device_code;  // the code this poll was started for

  bool current() const { return core.link_generation.load() == generation && !core.stopping; }

  void run(Clock::Sleeper& sleeper) {
    const std::uint64_t deadline = core.clock.mono_ms() + lifetime_s * 1000 + kGraceMs;
    for (;;) {
      if (core.clock.mono_ms() >= deadline || !current()) break;
      if (!sleeper.sleep_for(interval_s * 1000, [&] { return !current(); })) break;
      const auto code = core.pending_link_code.read();
      if (!code) return;  // cancelled
      auto answer = core.http->send_anonymous_secret("/api/desktop/device/token",
                                                     json{{"deviceCode", *code}});
      if (!answer) continue;
      const std::string status = text_member(answer->value, "status");
      if (status == "ok") {
        const secret_json* token = secret_member(answer->value, "token");
        if (!token || !token->is_string()) break;
        const auto& text = token->get_ref<const secret_string&>();
        const secret_json* device = secret_member(answer->value, "device");
        finish_linked(SecretBuffer::from_text(std::string_view(text.data(), text.size())),
                      device ? json(*device) : json(nullptr));
        return;
      }
      if (status == "pending") {
        if (text_member(answer->value, "hint") == kHintWord) core.emit("link_hint", kHintWord);
        continue;
      }
      if (status == "slow_down") {
        interval_s = std::min(interval_s + 2, kMaxInterval);
        continue;
      }
      if (status == "expired" || status == "invalid" || status == "denied") break;
      if (answer->status == 404) break;
    }
    // The code is spent. A cancelled or superseded poll ends without a word.
    if (!current()) return;
    forget_code(core, device_code);
    core.emit("linked", json{{"linked", false}, {"why", kCodeExpiredText}});
  }

  void finish_linked(const SecretBuffer& token, const json& device) {
    // A PIN reset or a wipe ends the poll, but an answer already on its way still arrives here:
    // a key copy from an earlier vault must never seal the token into the one set up since (it
    // would not open). The policy MAC tells whether the copy is this vault's data key.
    auto stored = core.lock_state.update([&](LockState& s) -> std::optional<std::expected<void, std::string>> {
      if (s.vault && !vault::verify_policy_mac(data_key, s.vault->policy, s.vault->mac)) return std::nullopt;
      return vault::store_token(s, *core.platform.store, token.view(), data_key);
    });
    if (!stored) return;
    if (!*stored) {
      core.emit("linked", json{{"linked", false}, {"why", "couldn't save the login: " + stored->error()}});
      return;
    }
    forget_code(core, device_code);
    core.emit("linked", json{{"linked", true}, {"device", device}});
    start_alert_poller(core);
    report_lock_method(core);
  }
};

}  // namespace

std::string device_name(const std::string& host_name) {
  return "Zuzu on " + utf8_prefix(host_name, 24);
}

Result cmd_link_start(Core& core, const Args&) {
  auto key = core.lock_state.inspect([](const LockState& s) -> std::expected<SecretBuffer, std::string> {
    if (!s.vault) return std::unexpected(std::string("E_SETUP"));
    if (!s.data_key) return std::unexpected(std::string("E_LOCKED"));
    return *s.data_key;
  });
  if (!key) return std::unexpected(key.error());
  const json body = {{"name", device_name(core.platform.host->host_name())},
                     {"platform", core.platform.host->platform_word()}};
  auto answer = core.http->send_anonymous("/api/desktop/device/start", body);
  if (!answer) {
    const ServiceError& e = answer.error();
    if (e.kind == ServiceError::Kind::network_failure) return std::unexpected(std::string("E_NET"));
    return std::unexpected(e.status >= 500 ? std::string("E_SERVER") : e.message);
  }
  if (answer->status < 200 || answer->status > 299) {
    const json error = member_or_null(answer->value, "error");
    return std::unexpected(error.is_string() ? error.get<std::string>()
                                             : std::string("couldn't start linking"));
  }
  const json device_code = member_or_null(answer->value, "deviceCode");
  if (!device_code.is_string()) return std::unexpected(std::string("bad response"));
  const std::uint64_t interval =
      std::clamp(non_negative(answer->value, "interval").value_or(kDefaultInterval), kMinInterval,
                 kMaxInterval);
  const std::uint64_t lifetime =
      std::min(non_negative(answer->value, "expiresIn").value_or(kDefaultLifetime), kMaxLifetime);

  core.pending_link_code.update([&](auto& c) { c = device_code.get<std::string>(); });
  const std::uint64_t generation = core.link_generation.fetch_add(1) + 1;
  core.clock.wake_all();
  auto poll = std::make_shared<LinkPoll>(
      LinkPoll{core, generation, interval, lifetime, std::move(*key), device_code.get<std::string>()});
  if (!core.start_thread([poll](const std::shared_ptr<Core>&, Clock::Sleeper& sleeper) { poll->run(sleeper); })) {
    return std::unexpected(std::string("failed to spawn thread"));
  }
  return json{{"userCode", member_or_null(answer->value, "userCode")},
              {"verifyUrl", member_or_null(answer->value, "verifyUrl")},
              {"bot", member_or_null(answer->value, "bot")},
              {"expiresIn", lifetime}};
}

Result cmd_link_cancel(Core& core, const Args&) {
  end_link_poll(core);
  return nullptr;
}

Result cmd_unlink(Core& core, const Args&) {
  struct Before {
    std::optional<SecretBuffer> token;
    bool open = false;
  };
  auto before = core.lock_state.inspect([](const LockState& s) {
    return Before{s.token, s.vault.has_value() && s.unlocked};
  });
  bool revoked = false;
  if (before.token) {
    // Any failure only means the service may still know the device; no login is dropped here.
    revoked = core.http
                  ->send({Form::authorised_post, "/api/desktop/logout", before.token->view(),
                          json::object(), {}})
                  .has_value();
  }
  if (before.open) {
    drop_login(core, "unlinked");
    return json{{"revoked", revoked}};
  }
  // Locked or no vault: the secret is forgotten too, so the user can start over.
  core.lock_state.update([&](LockState& s) {
    vault::wipe(s, *core.platform.store);
    // Inside the wipe's section: a link poll stores its token under this lock only while its
    // generation is current, so its copy of the old data key can never seal into a new vault.
    core.link_generation.fetch_add(1);
  });
  end_link_poll(core);
  core.poller_generation.fetch_add(1);
  core.clock.wake_all();
  core.pending_proposals.update([](auto& p) { p.clear(); });
  const std::string host = core.http->origin().substr(core.http->origin().find("://") + 3);
  const std::string why =
      revoked ? "PIN reset — this desktop was unlinked. Set a new PIN and connect again."
              : "PIN reset — local login wiped. Also revoke the old device in @korvallebot "
                "(/desktop) or on " + host + "/account.";
  core.emit("linked", json{{"linked", false}, {"why", why}});
  emit_lock(core, "reset");
  return json{{"revoked", revoked}};
}

}  // namespace zuzu
