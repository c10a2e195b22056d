#pragma once
// The wallet step-up session: open, used, closed. The step-up token stays inside it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/dispatch.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

struct WalletSession;

inline constexpr std::uint64_t kWalletSessionMs = 300000;  // at most, from this desktop's clock
inline constexpr std::uint64_t kWalletIdleMs = 120000;

// A token is present, now is before its end and it was used less than two minutes ago.
[[nodiscard]] bool wallet_session_open(const WalletSession& session, std::uint64_t now);

// Replaces the session (an earlier token is zeroed).
void open_wallet_session(Core& core, SecretBuffer token, std::uint64_t expires_at, std::uint64_t now);

// For a wallet action: a copy of the step-up token, with last use moved to now; or, when the
// session is not open, closes it with "idle" and fails with "E_WALLET_LOCKED".
[[nodiscard]] std::expected<SecretBuffer, std::string> use_wallet_session(Core& core);

// Forgets the wallet session and the bridge drafts; tells the page only when a session was open.
void close_wallet_session(Core& core, std::string_view reason);

Result cmd_wallet_close(Core& core, const Args& args);

}  // namespace zuzu
