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
// a path the format cannot carry: empty, not UTF-8, or holding control characters.
[[nodiscard]] std::expected<std::string, std::string> autostart_entry(std::string_view program);

}  // namespace zuzu
