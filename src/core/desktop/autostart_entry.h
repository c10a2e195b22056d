#pragma once
// The desktop entry that starts the program at login (XDG autostart), as text.
#include <expected>
#include <string>
#include <string_view>

namespace zuzu {

inline constexpr std::string_view kAutostartFile = "trade.korvalle.zuzu.desktop";

// One Exec argument as the desktop entry format wants it: quoted when it holds a reserved
// character, then escaped as a string value (so a backslash inside quotes is written four times).
// "%" is doubled, so no path is taken for a field code.
[[nodiscard]] std::string exec_argument(std::string_view argument);

// The whole entry starting `program` (an absolute path, or a name looked up on PATH). Fails for
// a path the format cannot carry (empty, not UTF-8, holding control characters) and for one the
// desktops would not start: GLib and systemd's autostart generator both look the program up by
// its Exec word before turning "%%" back into "%", and systemd undoes backslash escapes once more
// than GLib does, so no spelling of a path with "%" or a backslash names the file for both.
[[nodiscard]] std::expected<std::string, std::string> autostart_entry(std::string_view program);

// Whether the desktop starts the entry `text` at login. Desktops switch an entry off by writing
// into it rather than removing it: Hidden=true (most of them, and systemd's generator) or
// X-GNOME-Autostart-enabled=false (GNOME). A key whose value is not a boolean that every reader
// takes (GLib's "true"/"1", systemd's "yes", "on", ... too) as starting the entry reads as off.
[[nodiscard]] bool autostart_entry_starts(std::string_view text);

}  // namespace zuzu
