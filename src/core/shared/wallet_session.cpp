#include "core/shared/wallet_session.h"

#include "core/base/core.h"

namespace zuzu {
namespace {

// Takes the session out under its lock; whether it held a token. Every close moves the
// generation on, also when no session was there, so an open still in flight installs nothing.
bool take_session(Core& core, std::optional<WalletSession>& session) {
  core.wallet_generation.fetch_add(1);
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

bool wallet_session_open(const WalletSession& session, const Instant& now) {
  return !session.token.empty() && elapsed_ms(session.opened, now) < session.lasts_ms &&
         elapsed_ms(session.last_use, now) < kWalletIdleMs;
}

bool open_wallet_session(Core& core, std::uint64_t generation, SecretBuffer token, std::uint64_t lasts_ms) {
  const Instant now = core.clock.now();
  return core.wallet_session.update([&](std::optional<WalletSession>& session) {
    // Checked and moved on under the session's lock, where every close moves it too.
    if (core.wallet_generation.load() != generation) return false;
    core.wallet_generation.fetch_add(1);
    session = WalletSession{std::move(token), now, lasts_ms, now};
    return true;
  });
}

std::expected<SessionUse, std::string> use_wallet_session(Core& core) {
  const Instant now = core.clock.now();
  struct Use {
    std::optional<SessionUse> use;
    bool had_token = false;
  };
  // The test and the close happen under one lock, so a session opened meanwhile is never the one
  // closed here.
  Use use = core.wallet_session.update([&](std::optional<WalletSession>& session) {
    if (session && wallet_session_open(*session, now)) {
      session->last_use = now;
      return Use{SessionUse{session->token, core.wallet_generation.load()}, false};
    }
    return Use{std::nullopt, take_session(core, session)};
  });
  if (use.use) return std::move(*use.use);
  finish_close(core, "idle", use.had_token);
  return std::unexpected(std::string("E_WALLET_LOCKED"));
}

void end_stale_wallet_session(Core& core) {
  const Instant now = core.clock.now();
  const bool had_token = core.wallet_session.update([&](std::optional<WalletSession>& session) {
    if (!session || session->token.empty() || wallet_session_open(*session, now)) return false;
    return take_session(core, session);
  });
  if (had_token) finish_close(core, "idle", true);
}

void close_wallet_session(Core& core, std::string_view reason) {
  const bool had_token =
      core.wallet_session.update([&](std::optional<WalletSession>& session) { return take_session(core, session); });
  finish_close(core, reason, had_token);
}

Result cmd_wallet_close(Core& core, const Args&) {
  close_wallet_session(core, "closed");
  return nullptr;
}

}  // namespace zuzu
