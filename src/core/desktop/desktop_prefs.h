#pragma once
// The desktop's own choices: start at login (the autostart entry itself is the record) and
// stepping out of the way of fullscreen windows (desktop.json beside prefs.json).
#include <string>
#include <string_view>

#include "core/base/dispatch.h"
#include "core/base/core.h"

namespace zuzu {

inline constexpr std::string_view kDesktopPrefsFile = "desktop.json";

// Anything but an object whose "hideFullscreen" is a boolean gives the defaults.
[[nodiscard]] DesktopPrefs parse_desktop_prefs(std::string_view text);
// {"hideFullscreen":true}
[[nodiscard]] std::string serialize_desktop_prefs(const DesktopPrefs& prefs);

// Start-up: reads the file (a missing or bad one gives the defaults) and starts the fullscreen
// watch.
void start_desktop_prefs(Core& core);

// Hides the character while a fullscreen window covers her screen and the choice is on, unless
// the user asked to see her since; brings her back otherwise. The tray's toggle follows.
void apply_out_of_the_way(Core& core);

// {"autostart": bool, "hideFullscreen": bool}
Result cmd_desktop_prefs(Core& core, const Args& args);
// `prefs`: both members; only what differs from the current state is changed.
Result cmd_set_desktop_prefs(Core& core, const Args& args);

}  // namespace zuzu
