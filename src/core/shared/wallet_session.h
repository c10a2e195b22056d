#pragma once
// The wallet step-up session: open, used, closed. The step-up token stays inside it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/clock.h"
#include "core/base/dispatch.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

struct WalletSession;

inline constexpr std::uint64_t kWalletSessionMs = 300000;  // at most, from this desktop's clock
inline constexpr std::uint64_t kWalletIdleMs = 120000;

// A token is present, the session has not reached its end and it was used less than two minutes
// ago.
[[nodiscard]] bool wallet_session_open(const WalletSession& session, const Instant& now);

// Installs a session lasting `lasts_ms` from now (an earlier token is zeroed), unless the
// session was opened or closed since `generation` was read: then nothing changes and it is false.
[[nodiscard]] bool open_wallet_session(Core& core, std::uint64_t generation, SecretBuffer token,
                                       std::uint64_t lasts_ms);

struct SessionUse {
  SecretBuffer token;
  std::uint64_t generation = 0;  // the session's number when it was used
};

// For a wallet action: a copy of the step-up token, with last use moved to now; or, when the
// session is not open, closes it with "idle" and fails with "E_WALLET_LOCKED".
[[nodiscard]] std::expected<SessionUse, std::string> use_wallet_session(Core& core);

// Closes the session with "idle" when it is stale; the test and the close are one step, so a
// session opened meanwhile is never the one closed.
void end_stale_wallet_session(Core& core);

// Forgets the wallet session and the bridge drafts; tells the page only when a session was open.
void close_wallet_session(Core& core, std::string_view reason);

Result cmd_wallet_close(Core& core, const Args& args);

}  // namespace zuzu
