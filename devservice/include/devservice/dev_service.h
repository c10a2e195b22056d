#pragma once
// The substitute korvalle service: the desktop HTTPS API on 127.0.0.1 with a certificate made for
// the run, plus a control API under /__dev/ that tests and the demo use to steer it. One object runs
// one server on its own threads; destroying it ends every open stream and stops the server.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuzu::dev {

struct Options {
  int port = 0;          // 0: any free port
  std::string cert_dir;  // empty: a private temporary folder, removed with the service
  bool demo = false;     // auto-approve link codes, accept any well-formed token, send sample alerts
  // The host name in origin(): the server listens on 127.0.0.1 either way, and its certificate
  // names both. "localhost" for clients that check only DNS names, such as curl over Schannel.
  std::string origin_host = "127.0.0.1";
};

class DevService {
 public:
  explicit DevService(Options options = {});
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  [[nodiscard]] int port() const;
  [[nodiscard]] std::string origin() const;  // "https://127.0.0.1:PORT" (origin_host)
  [[nodiscard]] std::string ca_file() const;  // the authority that signed the server certificate
  [[nodiscard]] std::string cert_dir() const;
  [[nodiscard]] bool demo() const;

  // ---- the same controls as /__dev/ ------------------------------------------------------
  // Forget all state, overrides and recorded requests.
  void reset();
  // Queue a canned answer; `canned` has the members of POST /__dev/respond. Throws
  // std::invalid_argument with the reason when it is malformed.
  void respond(const nlohmann::json& canned);
  // Requests received (control requests excluded), in arrival order: method, path, query (the raw
  // text after "?"), params (the query as an object), headers (lower-case names), body.
  [[nodiscard]] nlohmann::json requests() const;
  void clear_requests();
  // The first recorded request for method and path (path without query), waiting for it to arrive.
  [[nodiscard]] std::optional<nlohmann::json> wait_for_request(std::string_view method, std::string_view path,
                                                               std::chrono::milliseconds timeout) const;

  // Alert stream. Each returns the number of open streams that got it.
  std::size_t push_alert(const nlohmann::json& alert);  // one "event: alert" block, stored for replay
  std::size_t push_raw(std::string bytes);              // written as is, in one write
  std::size_t close_streams();
  // Cuts every open stream off mid-answer (no closing chunk, the connection shut), as a proxy does.
  std::size_t abort_streams();
  [[nodiscard]] std::size_t open_streams() const;
  [[nodiscard]] bool wait_for_streams(std::size_t count, std::chrono::milliseconds timeout) const;

  // Device linking: decide what the next token polls for a user code answer. `outcome` is one of
  // "approve", "deny", "expire", "slow_down", "hint". False when the code is unknown or the outcome
  // is not one of those words.
  bool decide_link(std::string_view user_code, std::string_view outcome);
  [[nodiscard]] std::optional<std::string> last_user_code() const;

  // Device tokens the authorised endpoints accept.
  void add_token(std::string token);
  [[nodiscard]] std::string issue_token();  // a fresh well-formed token, already accepted

  // The wallet key registered through /wallet/enable for a device token (base64), if any.
  [[nodiscard]] std::optional<std::string> wallet_pubkey(std::string_view device_token) const;
  // How enabling wallet controls is approved: "instant" (default) or "telegram" (the request waits
  // for decide_wallet; the demo approves it by itself after a few seconds). False for another word.
  bool set_wallet_approval(std::string_view mode);
  // "approve" or "reject" every waiting enable request. False for another word.
  bool decide_wallet(std::string_view outcome);
  // The members of POST /__dev/wallet (approval timing, signatures, nonces, stale step-up tokens,
  // withdrawals, limits, trusted addresses). Throws std::invalid_argument with the reason when one
  // is malformed; nothing is changed then.
  void wallet_control(const nlohmann::json& controls);
  // GET /__dev/wallet: {"sessions": live step-up sessions, "withdrawals": [...], "trusted": [...]}.
  [[nodiscard]] nlohmann::json wallet_snapshot() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuzu::dev
