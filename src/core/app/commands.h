#pragma once
// The command surface: one table of every command the page may call.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/args.h"

namespace zuzu {

class Core;

using Result = std::expected<json, std::string>;

enum class Runs {
  ui,     // one at a time, in arrival order, on the UI thread
  async,  // on the core's pool; may finish in any order
};

struct Command {
  std::string_view name;
  Runs runs;
  std::vector<ArgSpec> args;
  Result (*handler)(Core&, const Args&);
};

[[nodiscard]] const std::vector<Command>& command_table();
[[nodiscard]] const Command* find_command(std::string_view name);

using Reply = std::function<void(Result)>;

// Looks the command up, checks its arguments and runs it. UI commands run and reply before this
// returns; async commands reply later from the pool. Every outcome reaches reply exactly once.
// The arguments are taken over: their secret members are wiped once the command is done or has
// been refused (a refused call wipes them in the caller's object itself).
void dispatch(Core& core, std::string_view name, json&& args, Reply reply);

// Events the core sends to the page.
inline constexpr std::string_view kEvents[] = {"alert", "conn",   "linked", "link_hint",    "lock",
                                               "open",  "paused", "scan",   "wallet_locked"};

}  // namespace zuzu
