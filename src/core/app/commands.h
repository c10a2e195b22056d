#pragma once
// The command surface: one table of every command the page may call.
#include <string_view>
#include <vector>

#include "core/base/dispatch.h"

namespace zuzu {

[[nodiscard]] const std::vector<Command>& command_table();
[[nodiscard]] const Command* find_command(std::string_view name);

// Dispatches over the command table (see base/dispatch.h).
void dispatch(Core& core, std::string_view name, json&& args, Reply reply);

}  // namespace zuzu
