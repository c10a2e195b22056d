#pragma once
// Start-up up to the point where the shell takes over, and the `ready` command.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/app/commands.h"
#include "core/base/core.h"

namespace zuzu {

struct StartupOptions {
  HttpConfig http;
  CoreOptions core;
  std::optional<Kdf> new_vault_kdf;  // lower cost for tests and the headless driver
};

// Builds the HTTP client, reads the clock, loads the vault (unlocking with the quick key when
// the policy allows) and creates Core. Fails with "http client" when the client cannot be built.
[[nodiscard]] std::expected<std::shared_ptr<Core>, std::string> start_core(
    Platform platform, Clock& clock, const StartupOptions& options);

// The setup step, once the shell is up: preferences, tray menu, the alert poller when a device
// token is in memory, the lock watchdog, the show fallback (the window is shown 4 s after start
// even if the page never sends `ready`) and the tray icon. Fails with "failed to spawn thread".
[[nodiscard]] std::expected<void, std::string> run_setup_step(Core& core);

Result cmd_ready(Core& core, const Args& args);

}  // namespace zuzu
