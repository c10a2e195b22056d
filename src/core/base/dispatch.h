#pragma once
// The command surface's shape: what a command is, what it answers, and how a call is checked and
// run against a table of them. The table itself, naming every handler, lives in app/commands.
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/args.h"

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

using Reply = std::function<void(Result)>;

// The named command of `table`, or null.
[[nodiscard]] const Command* find_command(std::span<const Command> table, std::string_view name);

// Looks the command up in `table`, checks its arguments and runs it. UI commands run and reply
// before this returns; async commands reply later from the pool. Every outcome reaches reply
// exactly once. The arguments are taken over: their secret members are wiped once the command is
// done or has been refused (a refused call wipes them in the caller's object itself). The table
// must outlive every async command it started.
void dispatch(std::span<const Command> table, Core& core, std::string_view name, json&& args,
              Reply reply);

// Events the core sends to the page.
inline constexpr std::string_view kEvents[] = {"alert", "conn",   "linked", "link_hint",    "lock",
                                               "open",  "paused", "scan",   "wallet_locked"};

}  // namespace zuzu
