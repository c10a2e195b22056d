#pragma once
// When the vault is open: the lock commands, the `lock` event, the wipe follow-up, the gates
// through which service commands obtain the device token, and the menu lock.
#include <expected>
#include <optional>
#include <string>

#include "core/base/dispatch.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

inline constexpr const char* kWipedText =
    "10 wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again (/desktop in "
    "@korvallebot).";

// The lock-state object: "setup", "locked", "live", "kind", "policy", "bio", "fails",
// "maxFails", "waitMs", "tampered".
[[nodiscard]] json lock_state_json(Core& core);
// Emits `lock` with the current lock-state object and "why".
void emit_lock(Core& core, const json& why);

// After the tenth wrong secret: forget proposals, log the old token out, tell the page.
void wipe_follow_up(Core& core, const std::optional<SecretBuffer>& old_token);
// Tells the service, in the background, how this desktop is locked.
void report_lock_method(Core& core);
// The tray's and quick menu's lock item: only an open vault is locked.
void menu_lock(Core& core);

// The device token for commands that act for the user, or the error string.
[[nodiscard]] std::expected<SecretBuffer, std::string> token_or_error(Core& core);
// The device token for the read-only views (chat, positions, scan, where), or the error string.
[[nodiscard]] std::expected<SecretBuffer, std::string> view_gate(Core& core);

Result cmd_lock_state(Core& core, const Args& args);
Result cmd_lock_setup(Core& core, const Args& args);
Result cmd_unlock(Core& core, const Args& args);
Result cmd_lock_now(Core& core, const Args& args);
Result cmd_activity(Core& core, const Args& args);
Result cmd_set_lock_policy(Core& core, const Args& args);
Result cmd_change_secret(Core& core, const Args& args);

// The watchdog: every 5 s, closes an idle or expired wallet session and locks after the
// policy's idle minutes or when the computer slept. Runs until the core stops.
[[nodiscard]] bool start_lock_watchdog(Core& core);

}  // namespace zuzu
