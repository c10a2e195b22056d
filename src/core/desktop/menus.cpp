/*
 * Builds the tray menu and the quick menu as plain item lists, hands them to the platform's menus,
 * and turns the id of a chosen item back into an action on the core. The ids tie the two halves
 * together: one spelled differently in a list and in the handler matches no branch and does
 * nothing. What the quick menu offers comes from a snapshot taken as it opens, so a scan checks
 * the lock and the clipboard again when it is chosen. Showing and hiding also keep the core's
 * flags and the tray's toggle label in step with the window.
 */
#include "core/desktop/menus.h"

#include "core/base/core.h"
#include "core/desktop/desktop_prefs.h"
#include "core/desktop/pause.h"
#include "core/desktop/tray_icon.h"
#include "core/lock/lock_manager.h"
#include "core/vault/vault.h"

#include "core/service/address_detector.h"

namespace zuzu {
namespace {

constexpr const char* kLockAccelerator = "CmdOrCtrl+L";
constexpr const char* kQuitAccelerator = "CmdOrCtrl+Q";

// An unlocked flag without a vault counts as locked here.
bool is_unlocked(Core& core) {
  return core.lock_state.inspect([](const LockState& s) { return s.vault.has_value() && s.unlocked; });
}

bool is_linked(Core& core) {
  return core.lock_state.inspect(
      [&](const LockState& s) { return vault::has_device_token(s, *core.platform.store); });
}

// The token address on the clipboard right now, if any.
std::optional<std::string> clipboard_address(Core& core) {
  if (!core.platform.clipboard) return std::nullopt;
  auto text = core.platform.clipboard->read_text();
  if (!text) return std::nullopt;
  auto found = detect_address(text->view());
  if (!found) return std::nullopt;
  return std::move(found->address);
}

void show_main(Core& core) {
  core.hidden_by_user = false;
  // Asked for while she steps aside for a fullscreen window, she comes at once rather than when
  // that window leaves.
  const bool over_fullscreen = core.fullscreen_active.load();
  // Set before apply_out_of_the_way runs, which would otherwise keep her hidden while the
  // fullscreen window is there.
  if (over_fullscreen) core.shown_over_fullscreen = true;
  apply_out_of_the_way(core);
  if (core.platform.window) {
    core.platform.window->show();
    // A fullscreen window stays above all others while it has the focus, hers included.
    if (over_fullscreen) core.platform.window->focus();
  }
  if (core.platform.menus) core.platform.menus->set_tray_text("toggle", "Hide Zuzu");
}

void hide_main(Core& core) {
  // Recorded even when there is no window, so the wish to stay hidden is known apart from what the
  // window shows.
  core.hidden_by_user = true;
  if (core.platform.window) core.platform.window->hide();
  if (core.platform.menus) core.platform.menus->set_tray_text("toggle", "Show Zuzu");
}

void quit(Core& core) {
  if (core.platform.quit) core.platform.quit(0);
}

}  // namespace

std::vector<MenuItem> tray_menu_items(bool paused) {
  return {
      {"toggle", "Hide Zuzu", "", true},
      {"pause", paused ? "Resume" : "Pause", "", true},
      {"lock", "Lock Zuzu", kLockAccelerator, true},
      {"", "", "", true},
      {"quit", "Quit Zuzu", kQuitAccelerator, true},
  };
}

// Counts bytes, so the cuts suit plain ASCII addresses. Ten bytes or fewer come back whole, as six
// and four would already cover them; the eleven of "0x123456789" become "0x1234…6789".
std::string short_address(std::string_view address) {
  if (address.size() <= 10) return std::string(address);
  return std::string(address.substr(0, 6)) + "…" + std::string(address.substr(address.size() - 4));
}

std::vector<MenuItem> quick_menu_items(const QuickMenuState& s) {
  // Also guards the dereference below: the address is read only when there is one.
  const bool can_scan = s.unlocked && s.linked && s.clipboard_address.has_value();
  return {
      {"qm_chat", s.linked ? "Open chat" : "Open Zuzu", "", true},
      {"qm_scan",
       can_scan ? "Scan copied " + short_address(*s.clipboard_address) : "Scan copied address", "",
       can_scan},
      {"qm_pause", s.paused ? "Resume" : "Pause", "", true},
      {"qm_lock", "Lock Zuzu", kLockAccelerator, s.unlocked},
      {"qm_settings", "Settings…", "", true},
      {"qm_hide", "Hide Zuzu", "", true},
      {"", "", "", true},
      {"qm_quit", "Quit Zuzu", "", true},
  };
}

void build_tray_menu(Core& core) {
  if (core.platform.menus) core.platform.menus->set_tray(tray_menu_items(core.paused.load()));
}

void build_tray_icon(Core& core) {
  if (core.platform.menus) core.platform.menus->set_tray_icon(tray_icon_image());
}

// The toggle goes by the window itself, not hidden_by_user, so a window hidden for another reason
// is shown by the first click.
void handle_menu_event(Core& core, std::string_view id) {
  if (id == "toggle") {
    // With no window to ask, the item hides: the safe reading of an unknown state.
    if (core.platform.window && !core.platform.window->visible()) {
      show_main(core);
    } else {
      hide_main(core);
    }
  } else if (id == "pause" || id == "qm_pause") {
    set_paused(core, !core.paused.load());
  } else if (id == "lock" || id == "qm_lock") {
    menu_lock(core);
  } else if (id == "quit" || id == "qm_quit") {
    quit(core);
  } else if (id == "qm_chat") {
    core.emit("open", "chat");
  } else if (id == "qm_settings") {
    core.emit("open", "settings");
  } else if (id == "qm_hide") {
    hide_main(core);
  } else if (id == "qm_scan") {
    // The clipboard may have changed since the menu opened: scan what it holds now.
    if (!is_unlocked(core)) return;
    // An address gone from the clipboard by now emits nothing.
    if (auto address = clipboard_address(core)) core.emit("scan", *address);
  }
}

bool show_quick_menu(Core& core) {
  if (!core.platform.menus) return false;
  QuickMenuState state;
  state.linked = is_linked(core);
  state.unlocked = is_unlocked(core);
  state.paused = core.paused.load();
  // The clipboard is left unread when the scan item would be disabled anyway.
  if (state.linked && state.unlocked) state.clipboard_address = clipboard_address(core);
  core.platform.menus->popup_quick_menu(quick_menu_items(state));
  return true;
}

Result cmd_quick_menu(Core& core, const Args&) {
  if (!show_quick_menu(core)) return std::unexpected(std::string("window not found"));
  return nullptr;
}

}  // namespace zuzu
