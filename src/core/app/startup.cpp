#include "core/app/startup.h"

#include "core/alerts/alert_poller.h"
#include "core/desktop/menus.h"
#include "core/desktop/desktop_prefs.h"
#include "core/desktop/prefs.h"
#include "core/lock/lock_manager.h"
#include "core/lock/session_lock.h"
#include "core/vault/vault.h"

namespace zuzu {

std::expected<std::shared_ptr<Core>, std::string> start_core(Platform platform, Clock& clock,
                                                             const StartupOptions& options) {
  auto http = HttpClient::create(options.http);
  if (!http) return std::unexpected(std::string("http client"));
  const std::uint64_t now = clock.wall_ms();
  LockState state;
  if (options.new_vault_kdf) state.new_vault_kdf = *options.new_vault_kdf;
  // A missing, unreadable or damaged vault entry only means "no vault": start-up goes on.
  vault::load_at_startup(state, *platform.store, now);
  state.last_activity_mono = clock.mono_ms();
  return std::make_shared<Core>(std::move(platform), clock, std::move(*http), std::move(state),
                                options.core);
}

std::expected<void, std::string> run_setup_step(Core& core) {
  load_prefs(core);
  start_desktop_prefs(core);
  build_tray_menu(core);
  restart_alert_poller(core);  // only when the launch unlock brought a token into memory
  if (!start_lock_watchdog(core)) return std::unexpected(std::string("failed to spawn thread"));
  start_session_watch(core);
  const bool fallback = core.start_thread([](const std::shared_ptr<Core>& self, Clock::Sleeper& sleeper) {
    // Only for a page that never got as far as `ready`: once it did, the window's visibility
    // is the user's (hidden from the tray, it stays hidden).
    if (sleeper.sleep_for(4000, [&] { return self->stopping.load(); }) && !self->page_ready &&
        self->platform.window) {
      self->platform.window->show();
    }
  });
  if (!fallback) return std::unexpected(std::string("failed to spawn thread"));
  // No hit-test thread: the shells apply the hit shapes as the window's input shape.
  build_tray_icon(core);
  return {};
}

Result cmd_ready(Core& core, const Args&) {
  // Showing a window that is already shown changes nothing, so a second `ready` is harmless.
  core.page_ready = true;
  if (core.platform.window) core.platform.window->show();
  return nullptr;
}

}  // namespace zuzu
