#pragma once
// The small settings files in the program's configuration folder (prefs.json, desktop.json).
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core.h"

namespace zuzu {

// The file's whole text; nothing when there is no configuration folder or the file can't be read.
[[nodiscard]] std::optional<std::string> read_config_file(const Core& core, std::string_view name);

// Written beside the old file and renamed over it, so a crash mid-write never leaves half a file.
// A failure only costs the choice at the next start.
void write_config_file(const Core& core, std::string_view name, std::string_view text);

}  // namespace zuzu
