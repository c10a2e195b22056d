#pragma once
// The tray menu, the character's quick menu and what their items do.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dispatch.h"
#include "core/base/platform.h"

namespace zuzu {

// The tray's items as built at start-up (the window starts hidden but shows at once, so the
// toggle reads "Hide Zuzu").
[[nodiscard]] std::vector<MenuItem> tray_menu_items(bool paused);

struct QuickMenuState {
  bool linked = false;
  bool unlocked = false;
  bool paused = false;
  std::optional<std::string> clipboard_address;  // a token address on the clipboard
};

[[nodiscard]] std::vector<MenuItem> quick_menu_items(const QuickMenuState& state);
// "0x1234…abcd": the first 6 and the last 4 characters.
[[nodiscard]] std::string short_address(std::string_view address);

// Builds the tray menu and its icon (setup step).
void build_tray_menu(Core& core);
void build_tray_icon(Core& core);

// A menu item was chosen (tray ids and "qm_" ids; anything else is ignored). UI thread.
void handle_menu_event(Core& core, std::string_view id);

// Pops the quick menu up at the pointer; false without a menu facility.
bool show_quick_menu(Core& core);
Result cmd_quick_menu(Core& core, const Args& args);

}  // namespace zuzu
