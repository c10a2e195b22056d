#pragma once
// The two user preferences and their file, prefs.json in the program's configuration folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/core.h"
#include "core/base/dispatch.h"

namespace zuzu {

inline constexpr std::string_view kPrefsFile = "prefs.json";

// Reads the file's text. Anything but one object holding both members as booleans (in any order,
// other members ignored) gives the defaults.
[[nodiscard]] Prefs parse_prefs(std::string_view text);
// Compact, `clipboard` first: {"clipboard":true,"calls":false}
[[nodiscard]] std::string serialize_prefs(const Prefs& prefs);

// Start-up: a missing or unreadable file is not an error, the defaults apply.
void load_prefs(Core& core);

Result cmd_set_prefs(Core& core, const Args& args);

}  // namespace zuzu
