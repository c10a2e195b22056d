#include "wallet.h"

#include <algorithm>
#include <cmath>

#include <sodium.h>

#include "core/security/labels.h"
#include "format.h"
#include "sample_data.h"

namespace zuzu::dev {
namespace {

constexpr std::int64_t kNonceMs = 120000;
constexpr std::int64_t kApprovalMs = 120000;
constexpr std::int64_t kDemoApprovalMs = 4000;
constexpr std::int64_t kQuoteMs = 120000;
constexpr std::int64_t kTrustCooldownMs = 24LL * 3600 * 1000;
// The demo lets a newly trusted address turn active while someone is still looking.
constexpr std::int64_t kDemoTrustCooldownMs = 60000;
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

std::optional<std::string> decode_base64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

const sample::WalletChain* wallet_chain(std::string_view id) {
  for (const auto& c : sample::kWalletChains) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

double round2(double v) { return std::round(v * 100) / 100; }

json default_settings() {
  return {{"buyPresetsSol", {0.1, 0.25, 0.5}},
          {"buySlippageBps", 1500},
          {"sellSlippageBps", 2000},
          {"exits",
           {{"enabled", true},
            {"tps", {{{"mult", 2}, {"sellPct", 50}}, {{"mult", 5}, {"sellPct", 25}}}},
            {"slMult", 0.6},
            {"trailPct", nullptr}}}};
}

json default_trusted() {
  return json::array({{{"id", "tr_main"},
                       {"chain", "eth"},
                       {"address", sample::kTrustedAddress},
                       {"active", true},
                       {"activeAfter", now_ms() - 7LL * 86400 * 1000}}});
}

// Applies one settings patch, keeping every value inside the bot's safe ranges. Answers the texts
// describing what changed.
std::vector<std::string> apply_patch(json& settings, const json& patch) {
  std::vector<std::string> changed;
  auto bps = [&](const char* key, const char* label) {
    if (!patch.contains(key) || !patch[key].is_number()) return;
    int value = std::clamp(static_cast<int>(std::lround(patch[key].get<double>())), 50, 5000);
    int old = settings[key].get<int>();
    if (value == old) return;
    settings[key] = value;
    changed.push_back(std::string(label) + " " + plain(old / 100.0) + "% → " + plain(value / 100.0) + "%");
  };
  if (patch.contains("buyPresetsSol") && patch["buyPresetsSol"].is_array()) {
    json presets = json::array();
    for (const auto& v : patch["buyPresetsSol"]) {
      if (v.is_number() && v.get<double>() > 0 && presets.size() < 6) {
        presets.push_back(std::clamp(v.get<double>(), 0.001, 100.0));
      }
    }
    if (!presets.empty() && presets != settings["buyPresetsSol"]) {
      settings["buyPresetsSol"] = presets;
      changed.push_back("Buy presets");
    }
  }
  bps("buySlippageBps", "Buy slippage");
  bps("sellSlippageBps", "Sell slippage");
  if (patch.contains("exits") && patch["exits"].is_object()) {
    const json& in = patch["exits"];
    json exits = settings["exits"];
    if (in.contains("enabled") && in["enabled"].is_boolean()) exits["enabled"] = in["enabled"];
    if (in.contains("tps") && in["tps"].is_array()) {
      json tps = json::array();
      for (const auto& tp : in["tps"]) {
        if (!tp.is_object() || !tp.value("mult", json()).is_number() || !tp.value("sellPct", json()).is_number()) {
          continue;
        }
        double mult = tp["mult"].get<double>();
        double pct = tp["sellPct"].get<double>();
        if (mult > 1 && pct > 0 && tps.size() < 4) {
          tps.push_back({{"mult", std::min(mult, 1000.0)}, {"sellPct", std::min(pct, 100.0)}});
        }
      }
      exits["tps"] = tps;
    }
    if (in.contains("slMult")) {
      exits["slMult"] = in["slMult"].is_number() ? json(std::clamp(in["slMult"].get<double>(), 0.05, 0.99)) : json();
    }
    if (in.contains("trailPct")) {
      exits["trailPct"] = in["trailPct"].is_number() ? json(std::clamp(in["trailPct"].get<double>(), 1.0, 90.0))
                                                     : json();
    }
    if (exits != settings["exits"]) {
      settings["exits"] = exits;
      changed.push_back("Exit plan");
    }
  }
  return changed;
}

}  // namespace

Wallet::Wallet(bool demo) : demo_(demo) { reset(); }

void Wallet::reset() {
  std::lock_guard lock(mutex_);
  knobs_ = Knobs{};
  knobs_.instant_approval = !demo_;
  // The demo has nobody at the Telegram end: enabling approves itself a few seconds later, long
  // enough for the waiting screen to show.
  if (demo_) knobs_.approve_after_ms = kDemoApprovalMs;
  knobs_.trust_cooldown_ms = demo_ ? kDemoTrustCooldownMs : kTrustCooldownMs;
  devices_.clear();
  sessions_.clear();
  withdrawals_.clear();
  drafts_.clear();
  settings_ = default_settings();
  trusted_ = default_trusted();
}

std::optional<std::string> Wallet::pubkey(std::string_view device) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(std::string(device));
  if (it == devices_.end() || it->second.pubkey.empty()) return std::nullopt;
  return it->second.pubkey;
}

bool Wallet::set_approval(std::string_view mode) { return control({{"approval", std::string(mode)}}).has_value(); }

bool Wallet::decide(std::string_view outcome) { return control({{"outcome", std::string(outcome)}}).has_value(); }

std::expected<void, std::string> Wallet::control(const json& body) {
  if (!body.is_object()) return std::unexpected(std::string("expected an object"));
  std::lock_guard lock(mutex_);
  Knobs knobs = knobs_;
  using Fail = std::unexpected<std::string>;
  auto flag = [&](const char* key, bool& out) -> std::expected<void, std::string> {
    if (!body.contains(key)) return {};
    if (!body[key].is_boolean()) return Fail(std::string("\"") + key + "\" must be a boolean");
    out = body[key].get<bool>();
    return {};
  };
  auto ms = [&](const json& v, const char* key, std::int64_t& out) -> std::expected<void, std::string> {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0) {
      return Fail(std::string("\"") + key + "\" must be a whole number of milliseconds");
    }
    out = v.get<std::int64_t>();
    return {};
  };
  auto usd = [&](const json& v, const char* key, std::optional<double>& out) -> std::expected<void, std::string> {
    if (v.is_null()) {
      out.reset();
    } else if (v.is_number() && v.get<double>() >= 0) {
      out = v.get<double>();
    } else {
      return Fail(std::string("\"") + key + "\" must be a number of dollars or null");
    }
    return {};
  };

  if (body.contains("approval")) {
    const std::string mode = text_of(body, "approval");
    if (mode != "instant" && mode != "telegram") return Fail(std::string("approval must be instant or telegram"));
    knobs.instant_approval = mode == "instant";
  }
  if (body.contains("approveAfterMs")) {
    if (body["approveAfterMs"].is_null()) {
      knobs.approve_after_ms.reset();
    } else {
      std::int64_t v = 0;
      if (auto ok = ms(body["approveAfterMs"], "approveAfterMs", v); !ok) return ok;
      knobs.approve_after_ms = v;
    }
  }
  if (body.contains("outcome") && text_of(body, "outcome") != "approve" && text_of(body, "outcome") != "reject") {
    return Fail(std::string("outcome must be approve or reject"));
  }
  if (body.contains("sessionMs")) {
    if (auto ok = ms(body["sessionMs"], "sessionMs", knobs.session_ms); !ok) return ok;
  }
  if (body.contains("signatures")) {
    const std::string v = text_of(body, "signatures");
    if (v != "check" && v != "reject") return Fail(std::string("signatures must be check or reject"));
    knobs.reject_signatures = v == "reject";
  }
  if (body.contains("nonces")) {
    const std::string v = text_of(body, "nonces");
    if (v != "fresh" && v != "spent") return Fail(std::string("nonces must be fresh or spent"));
    knobs.spend_nonces = v == "spent";
  }
  bool expire_sessions = false, activate_trusted = false;
  if (auto ok = flag("expireSessions", expire_sessions); !ok) return ok;
  if (auto ok = flag("activateTrusted", activate_trusted); !ok) return ok;

  std::optional<std::string> withdraw_outcome;
  if (body.contains("withdrawals")) {
    const json& w = body["withdrawals"];
    if (!w.is_object()) return Fail(std::string("\"withdrawals\" must be an object"));
    if (w.contains("approval")) {
      const std::string v = text_of(w, "approval");
      if (v != "auto" && v != "manual") return Fail(std::string("withdrawals.approval must be auto or manual"));
      knobs.manual_withdrawals = v == "manual";
    }
    if (w.contains("approveAfterMs")) {
      if (auto ok = ms(w["approveAfterMs"], "approveAfterMs", knobs.withdraw_approve_ms); !ok) return ok;
    }
    if (w.contains("sendMs")) {
      if (auto ok = ms(w["sendMs"], "sendMs", knobs.send_ms); !ok) return ok;
    }
    if (w.contains("outcome")) {
      withdraw_outcome = text_of(w, "outcome");
      if (*withdraw_outcome != "approve" && *withdraw_outcome != "reject") {
        return Fail(std::string("withdrawals.outcome must be approve or reject"));
      }
    }
  }
  if (body.contains("limits")) {
    const json& l = body["limits"];
    if (!l.is_object()) return Fail(std::string("\"limits\" must be an object"));
    if (l.contains("perWithdrawalUsd")) {
      if (auto ok = usd(l["perWithdrawalUsd"], "perWithdrawalUsd", knobs.per_withdrawal_usd); !ok) return ok;
    }
    if (l.contains("dailyUsd")) {
      if (auto ok = usd(l["dailyUsd"], "dailyUsd", knobs.daily_usd); !ok) return ok;
    }
  }
  std::optional<json> trusted;
  if (body.contains("trusted")) {
    if (!body["trusted"].is_array()) return Fail(std::string("\"trusted\" must be a list"));
    trusted = json::array();
    for (const auto& t : body["trusted"]) {
      if (!t.is_object() || !wallet_chain(text_of(t, "chain")) || text_of(t, "address").empty()) {
        return Fail(std::string("each trusted address needs a wallet chain and an address"));
      }
      const bool active = !t.contains("active") || t["active"] == true;
      trusted->push_back({{"id", "tr_" + random_text(10, kAlnum)},
                          {"chain", text_of(t, "chain")},
                          {"address", text_of(t, "address")},
                          {"active", active},
                          {"activeAfter", active ? now_ms() : now_ms() + knobs.trust_cooldown_ms}});
    }
  }

  // Everything checked: apply.
  const auto now = now_ms();
  knobs_ = knobs;
  if (body.contains("outcome")) {
    const bool approve = text_of(body, "outcome") == "approve";
    for (auto& [token, d] : devices_) {
      if (d.pending_key.empty()) continue;
      if (approve) d.pubkey = d.pending_key;
      d.rejected = !approve;
      d.pending_key.clear();
      d.pending_until = d.approve_at = 0;
    }
  }
  if (expire_sessions) sessions_.clear();
  if (withdraw_outcome) {
    for (auto& [id, w] : withdrawals_) {
      if (w.trusted || w.decision != Withdrawal::Decision::waiting) continue;
      w.decision = *withdraw_outcome == "approve" ? Withdrawal::Decision::approved : Withdrawal::Decision::rejected;
      w.decided_at = now;
    }
  }
  if (trusted) trusted_ = std::move(*trusted);
  if (activate_trusted) {
    for (auto& t : trusted_) {
      t["active"] = true;
      t["activeAfter"] = std::min(t["activeAfter"].get<std::int64_t>(), now);
    }
  }
  return {};
}

json Wallet::snapshot() const {
  std::lock_guard lock(mutex_);
  const auto now = now_ms();
  std::size_t live = 0;
  for (const auto& [token, session] : sessions_) live += session.expires_at > now ? 1 : 0;
  json withdrawals = json::array();
  for (const auto& [id, w] : withdrawals_) {
    json entry{{"id", id}, {"chain", w.chain}, {"to", w.to}, {"amount", w.amount}, {"trusted", w.trusted}};
    entry["status"] = withdrawal_status(w, now, entry);
    withdrawals.push_back(std::move(entry));
  }
  return {{"sessions", live}, {"withdrawals", withdrawals}, {"trusted", trusted_}};
}

void Wallet::add_routes(Router& router) {
  router.exact("POST", "/api/desktop/wallet/state", Access::device, [this](Call& c) { state(c); });
  router.exact("POST", "/api/desktop/wallet/enable", Access::device, [this](Call& c) { enable(c); });
  router.exact("POST", "/api/desktop/wallet/challenge", Access::device, [this](Call& c) { challenge(c); });
  router.exact("POST", "/api/desktop/wallet/stepup", Access::device, [this](Call& c) { stepup(c); });
  router.prefix("POST", "/api/desktop/wallet/", Access::device, [this](Call& c) { action(c); });
}

Wallet::Device& Wallet::device(const std::string& token) { return devices_[token]; }

// The demo's Telegram approval: a pending request turns into an enabled key after a few seconds.
void Wallet::settle(Device& d, std::int64_t now) {
  if (!d.pending_key.empty() && d.approve_at && now >= d.approve_at) {
    d.pubkey = d.pending_key;
    d.pending_key.clear();
    d.pending_until = d.approve_at = 0;
  }
  if (!d.pending_key.empty() && now >= d.pending_until) {
    d.pending_key.clear();
    d.pending_until = d.approve_at = 0;
  }
}

void Wallet::state(Call& call) {
  const std::string key = text_of(call.body, "pubkey");
  std::lock_guard lock(mutex_);
  Device& d = device(call.device);
  settle(d, now_ms());
  json pending = d.pending_key.empty() ? json() : json{{"expiresAt", d.pending_until}};
  send_json(call.res, 200,
            {{"enabled", !d.pubkey.empty()},
             {"keyMatches", !d.pubkey.empty() && d.pubkey == key},
             {"pending", pending},
             {"last", d.rejected ? json("rejected") : json()}});
}

void Wallet::enable(Call& call) {
  const std::string key = text_of(call.body, "pubkey");
  auto raw = decode_base64(key);
  if (!raw || raw->size() != crypto_sign_PUBLICKEYBYTES) {
    send_error(call.res, 400, "bad pubkey");
    return;
  }
  std::lock_guard lock(mutex_);
  Device& d = device(call.device);
  const auto now = now_ms();
  d.rejected = false;
  if (!knobs_.instant_approval) {
    d.pending_key = key;
    d.pending_until = now + kApprovalMs;
    d.approve_at = knobs_.approve_after_ms ? now + *knobs_.approve_after_ms : 0;
    send_json(call.res, 200, {{"enabled", false}, {"pending", true}, {"expiresAt", d.pending_until}});
    return;
  }
  d.pubkey = key;
  d.pending_key.clear();
  send_json(call.res, 200, {{"enabled", true}, {"expiresAt", nullptr}});
}

void Wallet::challenge(Call& call) {
  std::lock_guard lock(mutex_);
  Device& d = device(call.device);
  const auto now = now_ms();
  settle(d, now);
  if (d.pubkey.empty()) {
    send_error(call.res, 403, "wallet controls are off for this desktop");
    return;
  }
  std::erase_if(d.nonces, [&](const auto& n) { return n.second <= now; });
  std::string nonce = random_text(43);
  // A spent nonce is one the service no longer holds.
  if (!knobs_.spend_nonces) d.nonces[nonce] = now + kNonceMs;
  send_json(call.res, 200, {{"nonce", nonce}, {"expiresAt", now + kNonceMs}});
}

void Wallet::stepup(Call& call) {
  const std::string nonce = text_of(call.body, "nonce");
  const std::string sig_text = text_of(call.body, "sig");
  std::lock_guard lock(mutex_);
  Device& d = device(call.device);
  const auto now = now_ms();
  // A nonce is good for one attempt, right or wrong.
  auto it = d.nonces.find(nonce);
  const bool fresh = it != d.nonces.end() && it->second > now;
  if (it != d.nonces.end()) d.nonces.erase(it);
  if (!fresh) {
    send_error(call.res, 400, "that challenge expired — try again");
    return;
  }
  auto sig = decode_base64(sig_text);
  auto key = decode_base64(d.pubkey);
  if (!sig || sig->size() != crypto_sign_BYTES) {
    send_error(call.res, 400, "bad signature");
    return;
  }
  std::string message = std::string(labels::kStepUp) + ":" + nonce;
  if (knobs_.reject_signatures || !key || key->size() != crypto_sign_PUBLICKEYBYTES ||
      crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                  reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                  reinterpret_cast<const unsigned char*>(key->data())) != 0) {
    send_error(call.res, 403, "the signature doesn't match this desktop's wallet key");
    return;
  }
  std::string token(labels::kStepUpPrefix);
  token += random_text(labels::kStepUpTokenSize - token.size());
  std::erase_if(sessions_, [&](const auto& s) { return s.second.expires_at <= now; });
  sessions_[token] = Session{call.device, now + knobs_.session_ms};
  send_json(call.res, 200, {{"token", token}, {"expiresAt", now + knobs_.session_ms}});
}

void Wallet::action(Call& call) {
  std::lock_guard lock(mutex_);
  const auto now = now_ms();
  auto it = sessions_.find(call.req.get_header_value("x-zuzu-stepup"));
  if (it == sessions_.end() || it->second.device != call.device || it->second.expires_at <= now) {
    send_error(call.res, 401, "E_STEPUP");
    return;
  }
  // A new trusted address turns active once its waiting time is over.
  for (auto& t : trusted_) {
    if (t["active"] == false && t["activeAfter"].is_number_integer() && t["activeAfter"].get<std::int64_t>() <= now) {
      t["active"] = true;
    }
  }
  const std::string& name = call.rest;
  if (name == "overview") {
    overview(call);
  } else if (name == "withdraw") {
    withdraw(call);
  } else if (name == "withdraw-status") {
    withdraw_status(call);
  } else if (name == "bridge") {
    bridge(call);
  } else if (name == "settings") {
    settings(call);
  } else if (name == "trusted") {
    trusted(call);
  } else {
    send_error(call.res, 404, "unknown wallet action");
  }
}

void Wallet::overview(Call& call) {
  json chains = json::array();
  for (const auto& c : sample::kWalletChains) {
    json wallets = json::array();
    wallets.push_back({{"label", "Main"}, {"isDefault", true}, {"balance", c.balance}, {"address", c.address}});
    if (!c.second_address.empty()) {
      wallets.push_back(
          {{"label", "Sniper"}, {"isDefault", false}, {"balance", c.second_balance}, {"address", c.second_address}});
    }
    chains.push_back({{"chain", c.id}, {"name", c.name}, {"unit", c.unit}, {"wallets", wallets}});
  }
  const auto optional_usd = [](const std::optional<double>& v) { return v ? json(*v) : json(); };
  json limits{{"perWithdrawalUsd", optional_usd(knobs_.per_withdrawal_usd)},
              {"dailyUsd", optional_usd(knobs_.daily_usd)},
              {"usedTodayUsd", round2(withdrawn_today_usd(now_ms()))}};
  send_json(call.res, 200,
            {{"chains", chains}, {"bridge", true}, {"settings", settings_}, {"trusted", trusted_}, {"limits", limits}});
}

void Wallet::withdraw(Call& call) {
  const auto* chain = wallet_chain(text_of(call.body, "chain"));
  const std::string to = text_of(call.body, "to");
  const json amount = call.body.value("amount", json());
  if (!chain) {
    send_error(call.res, 400, "pick a chain");
    return;
  }
  if (to.empty() || to.size() > 64) {
    send_error(call.res, 400, "enter a destination address");
    return;
  }
  double value = 0;
  if (amount == json("all")) {
    value = chain->balance;
  } else if (amount.is_number() && amount.get<double>() > 0) {
    value = amount.get<double>();
  } else {
    send_error(call.res, 400, "enter an amount");
    return;
  }
  auto refuse = [&](const std::string& why) { send_json(call.res, 200, {{"status", "refused"}, {"why", why}}); };
  if (to == chain->address) return refuse("that's this wallet's own address");
  if (value <= 0) return refuse("there's nothing to withdraw on " + std::string(chain->name));
  if (value > chain->balance + 1e-12) {
    return refuse("that's more than the " + plain(chain->balance) + " " + std::string(chain->unit) + " in your wallet");
  }
  const auto now = now_ms();
  const double usd = value * chain->usd_per_unit;
  if (knobs_.per_withdrawal_usd && usd > *knobs_.per_withdrawal_usd + 1e-9) {
    return refuse("that's over your limit of $" + plain(*knobs_.per_withdrawal_usd) + " per withdrawal");
  }
  if (knobs_.daily_usd && withdrawn_today_usd(now) + usd > *knobs_.daily_usd + 1e-9) {
    const double left = std::max(0.0, *knobs_.daily_usd - withdrawn_today_usd(now));
    return refuse("that's over your daily limit of $" + plain(*knobs_.daily_usd) + " ($" + plain(round2(left)) +
                  " left today)");
  }
  bool is_trusted = false;
  for (const auto& t : trusted_) {
    if (t["chain"] == chain->id && t["address"] == to && t["active"] == true) is_trusted = true;
  }
  const std::string id = "wd_" + random_text(16, kAlnum);
  const std::string amount_text = plain(value) + " " + std::string(chain->unit);
  const std::string hash = chain->id == "sol"
                               ? random_text(88, "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz")
                               : "0x" + random_text(64, "0123456789abcdef");
  withdrawals_[id] = Withdrawal{std::string(chain->id), to, amount_text, hash, is_trusted, now, usd};
  send_json(call.res, 200,
            {{"status", is_trusted ? "sending" : "awaiting_telegram"},
             {"id", id},
             {"amount", amount_text},
             {"expiresAt", now + kApprovalMs},
             {"trusted", is_trusted}});
}

// Withdrawals move on by themselves: approved in "Telegram" (after a few seconds, or when the control
// API decides), then sent a little later. Trusted addresses skip the approval.
std::string Wallet::withdrawal_status(const Withdrawal& w, std::int64_t now, json& answer) const {
  std::int64_t approved_at = w.created;
  if (!w.trusted) {
    if (w.decision == Withdrawal::Decision::rejected) return "rejected";
    if (w.decision == Withdrawal::Decision::approved) {
      approved_at = w.decided_at;
    } else if (knobs_.manual_withdrawals) {
      return now - w.created >= kApprovalMs ? "expired" : "awaiting_telegram";
    } else {
      approved_at = w.created + knobs_.withdraw_approve_ms;
    }
  }
  if (now < approved_at) return "awaiting_telegram";
  if (now < approved_at + knobs_.send_ms) return "sending";
  answer["hash"] = w.hash;
  return "sent";
}

double Wallet::withdrawn_today_usd(std::int64_t now) const {
  double sum = 0;
  for (const auto& [id, w] : withdrawals_) {
    if (now - w.created < kDayMs && w.decision != Withdrawal::Decision::rejected) sum += w.usd;
  }
  return sum;
}

void Wallet::withdraw_status(Call& call) {
  auto it = withdrawals_.find(text_of(call.body, "id"));
  if (it == withdrawals_.end()) {
    send_error(call.res, 404, "unknown withdrawal");
    return;
  }
  json answer{{"id", it->first}, {"amount", it->second.amount}, {"dryRun", false}};
  answer["status"] = withdrawal_status(it->second, now_ms(), answer);
  send_json(call.res, 200, answer);
}

void Wallet::bridge(Call& call) {
  const std::string op = text_of(call.body, "op");
  const auto now = now_ms();
  std::erase_if(drafts_, [&](const auto& d) { return d.second.expires_at <= now; });
  if (op == "confirm") {
    auto it = drafts_.find(text_of(call.body, "draftId"));
    if (it == drafts_.end()) {
      send_error(call.res, 410, "that quote expired — get a new one");
      return;
    }
    drafts_.erase(it);
    send_json(call.res, 200, {{"ok", true}, {"status", "sent"}, {"dryRun", false}});
    return;
  }
  if (op != "quote") {
    send_error(call.res, 400, "op must be quote or confirm");
    return;
  }
  const auto* from = wallet_chain(text_of(call.body, "from"));
  const auto* to = wallet_chain(text_of(call.body, "to"));
  if (!from || !to || from == to) {
    send_error(call.res, 400, "pick two different chains");
    return;
  }
  const json amount = call.body.value("amount", json());
  double value = 0;
  if (amount == json("max")) {
    value = from->balance;
  } else if (amount.is_number() && amount.get<double>() > 0) {
    value = amount.get<double>();
  } else {
    send_error(call.res, 400, "enter an amount");
    return;
  }
  if (value <= 0) {
    send_error(call.res, 400, "nothing to bridge on " + std::string(from->name));
    return;
  }
  const double in_usd = round2(value * from->usd_per_unit);
  const bool large = in_usd > 5000;
  const double cost_pct = large ? 0.8 : 1.5;
  const double out_usd = round2(in_usd * (1 - cost_pct / 100));
  const std::string id = "br_" + random_text(16, kAlnum);
  drafts_[id] = Draft{now + kQuoteMs};
  send_json(call.res, 200,
            {{"draftId", id},
             {"from", from->name},
             {"to", to->name},
             {"fromChain", from->id},
             {"toChain", to->id},
             {"amountIn", value},
             {"amountInUsd", in_usd},
             {"amountOutUsd", out_usd},
             {"costPct", cost_pct},
             {"etaSec", from->id == "sol" || to->id == "sol" ? 180 : 90},
             {"large", large},
             {"expiresAt", now + kQuoteMs}});
}

void Wallet::settings(Call& call) {
  const json patch = call.body.value("patch", json());
  if (!patch.is_object()) {
    send_error(call.res, 400, "patch must be an object");
    return;
  }
  auto changed = apply_patch(settings_, patch);
  send_json(call.res, 200, {{"settings", settings_}, {"changed", changed}});
}

void Wallet::trusted(Call& call) {
  const std::string op = text_of(call.body, "op");
  if (op == "remove") {
    const std::string id = text_of(call.body, "id");
    auto before = trusted_.size();
    trusted_.erase(std::remove_if(trusted_.begin(), trusted_.end(), [&](const json& t) { return t["id"] == id; }),
                   trusted_.end());
    if (trusted_.size() == before) {
      send_error(call.res, 404, "that address isn't on your trusted list");
      return;
    }
    send_json(call.res, 200, {{"ok", true}});
    return;
  }
  if (op != "add") {
    send_error(call.res, 400, "op must be add or remove");
    return;
  }
  const auto* chain = wallet_chain(text_of(call.body, "chain"));
  const std::string address = text_of(call.body, "address");
  if (!chain) {
    send_error(call.res, 400, "pick a chain");
    return;
  }
  if (address.empty() || address.size() > 64) {
    send_error(call.res, 400, "bad address");
    return;
  }
  for (const auto& t : trusted_) {
    if (t["chain"] == chain->id && t["address"] == address) {
      send_error(call.res, 409, "that address is already on your trusted list");
      return;
    }
  }
  const std::string id = "tr_" + random_text(10, kAlnum);
  const auto active_after = now_ms() + knobs_.trust_cooldown_ms;
  trusted_.push_back(
      {{"id", id}, {"chain", chain->id}, {"address", address}, {"active", false}, {"activeAfter", active_after}});
  send_json(call.res, 200, {{"ok", true}, {"id", id}, {"pending", true}, {"activeAfter", active_after}});
}

}  // namespace zuzu::dev
