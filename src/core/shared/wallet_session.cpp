#include "core/shared/wallet_session.h"

#include "core/base/core.h"

namespace zuzu {
namespace {

// Takes the session out under its lock; whether it held a token.
bool take_session(std::optional<WalletSession>& session) {
  if (!session) return false;
  const bool present = !session->token.empty();
  session.reset();  // the buffer zeroes the token
  return present;
}

// The rest of a close, after the session's lock is released.
void finish_close(Core& core, std::string_view reason, bool had_token) {
  core.wallet_map.update([](auto& drafts) { drafts.clear(); });
  if (had_token) core.emit("wallet_locked", std::string(reason));
}

}  // namespace

bool wallet_session_open(const WalletSession& session, std::uint64_t now) {
  if (session.token.empty() || now >= session.expires_at) return false;
  // A wall clock set back counts as recent use, the way the watchdog sees it.
  return now < session.last_use || now - session.last_use < kWalletIdleMs;
}

void open_wallet_session(Core& core, SecretBuffer token, std::uint64_t expires_at, std::uint64_t now) {
  core.wallet_session.update([&](std::optional<WalletSession>& session) {
    session = WalletSession{std::move(token), expires_at, now};
  });
}

std::expected<SecretBuffer, std::string> use_wallet_session(Core& core) {
  const std::uint64_t now = core.clock.wall_ms();
  struct Use {
    std::optional<SecretBuffer> token;
    bool had_token = false;
  };
  // The test and the close happen under one lock, so a session opened meanwhile is never the one
  // closed here.
  Use use = core.wallet_session.update([&](std::optional<WalletSession>& session) {
    if (session && wallet_session_open(*session, now)) {
      session->last_use = now;
      return Use{session->token, false};
    }
    return Use{std::nullopt, take_session(session)};
  });
  if (use.token) return std::move(*use.token);
  finish_close(core, "idle", use.had_token);
  return std::unexpected(std::string("E_WALLET_LOCKED"));
}

void close_wallet_session(Core& core, std::string_view reason) {
  const bool had_token = core.wallet_session.update(take_session);
  finish_close(core, reason, had_token);
}

Result cmd_wallet_close(Core& core, const Args&) {
  close_wallet_session(core, "closed");
  return nullptr;
}

}  // namespace zuzu
