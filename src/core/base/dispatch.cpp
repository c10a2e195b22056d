#include "core/base/dispatch.h"

#include <exception>

#include "core/base/core.h"

namespace zuzu {
namespace {

// The one boundary between the table and the rest: nothing thrown gets past it.
Result run(const Command& command, Core& core, const json& args) noexcept {
  try {
    return command.handler(core, Args(&args));
  } catch (const std::exception& e) {
    return std::unexpected(std::string("internal error: ") + e.what());
  } catch (...) {
    return std::unexpected(std::string("internal error"));
  }
}

}  // namespace

const Command* find_command(std::span<const Command> table, std::string_view name) {
  for (const auto& command : table) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

void dispatch(std::span<const Command> table, Core& core, std::string_view name, json&& args,
              Reply reply) {
  const Command* command = find_command(table, name);
  if (!command) {
    wipe_secret_args(args);
    reply(std::unexpected("command " + std::string(name) + " not found"));
    return;
  }
  if (auto checked = check_args(command->name, command->args, args); !checked) {
    wipe_secret_args(args);
    reply(std::unexpected(checked.error()));
    return;
  }
  if (command->runs == Runs::ui) {
    Result result = run(*command, core, args);
    wipe_secret_args(args);
    reply(std::move(result));
    return;
  }
  core.post([command, &core, args = std::move(args), reply = std::move(reply)]() mutable {
    Result result = run(*command, core, args);
    wipe_secret_args(args);
    reply(std::move(result));
  });
}

}  // namespace zuzu
