#pragma once
// The service-side wallet: enabling wallet controls for a desktop's Ed25519 key, the step-up
// challenge that proves the desktop holds that key, and the wallet actions a step-up token unlocks.
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "router.h"

namespace zuzu::dev {

class Wallet {
 public:
  explicit Wallet(bool demo);

  void add_routes(Router& router);
  void reset();
  [[nodiscard]] std::optional<std::string> pubkey(std::string_view device) const;

  // How /wallet/enable is approved: "instant" (the key is enabled at once) or "telegram" (the
  // request waits for decide(), or in the demo approves itself after a few seconds).
  bool set_approval(std::string_view mode);
  // Approves or rejects every waiting enable request; false for another word.
  bool decide(std::string_view outcome);
  // Every control of POST /__dev/wallet (see the README); the reason when one is malformed, in
  // which case nothing was changed.
  std::expected<void, std::string> control(const json& body);
  // GET /__dev/wallet: live step-up sessions and the withdrawals asked for.
  [[nodiscard]] json snapshot() const;

 private:
  struct Device {
    std::string pubkey;       // registered key, base64
    std::string pending_key;  // waiting for the Telegram approval (demo)
    std::int64_t pending_until = 0;
    std::int64_t approve_at = 0;
    bool rejected = false;  // the last request was declined
    std::map<std::string, std::int64_t> nonces;  // nonce → expiry
  };
  struct Session {
    std::string device;
    std::int64_t expires_at;
  };
  struct Withdrawal {
    std::string chain, to, amount;
    std::string hash;
    bool trusted;
    std::int64_t created;
    double usd;
    enum class Decision { waiting, approved, rejected } decision = Decision::waiting;
    std::int64_t decided_at = 0;
  };
  // How the service's side of the wallet behaves; the control API changes it, reset restores it.
  struct Knobs {
    bool instant_approval = true;            // enabling: at once, or waits for "Telegram"
    std::optional<std::int64_t> approve_after_ms;  // "Telegram" approves enabling by itself
    std::int64_t session_ms = 300000;        // step-up sessions the service hands out
    bool reject_signatures = false;          // every step-up answers "doesn't match"
    bool spend_nonces = false;               // every nonce counts as used already
    bool manual_withdrawals = false;         // withdrawals wait for a Telegram decision
    std::int64_t withdraw_approve_ms = 5000;  // otherwise approved by themselves after this
    std::int64_t send_ms = 2000;             // approved → sent
    std::optional<double> per_withdrawal_usd;
    std::optional<double> daily_usd;
    std::int64_t trust_cooldown_ms = 0;      // a new trusted address waits this long
  };
  [[nodiscard]] std::string withdrawal_status(const Withdrawal& w, std::int64_t now, json& answer) const;
  [[nodiscard]] double withdrawn_today_usd(std::int64_t now) const;
  struct Draft {
    std::int64_t expires_at;
  };

  void state(Call& call);
  void enable(Call& call);
  void challenge(Call& call);
  void stepup(Call& call);
  void action(Call& call);

  // Everything below runs with mutex_ held.
  Device& device(const std::string& token);
  void settle(Device& d, std::int64_t now);
  void overview(Call& call);
  void withdraw(Call& call);
  void withdraw_status(Call& call);
  void bridge(Call& call);
  void settings(Call& call);
  void trusted(Call& call);

  const bool demo_;
  mutable std::mutex mutex_;
  Knobs knobs_;
  std::map<std::string, Device> devices_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, Withdrawal> withdrawals_;
  std::map<std::string, Draft> drafts_;
  json settings_;
  json trusted_;
};

}  // namespace zuzu::dev
