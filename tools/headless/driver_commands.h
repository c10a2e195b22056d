#pragma once
#include <expected>
#include <string>

#include "core/base/core.h"
#include "platform/fake/fake_platform.h"

namespace zuzu::headless {

struct Driver {
  Core& core;
  fake::FakePlatform& fake;
  ManualClock* clock;  // null unless --manual-clock
};

// The "driver.*" commands: steer the fake platform and the clock, read what the core did.
[[nodiscard]] std::expected<json, std::string> run_driver_command(Driver& driver,
                                                                  const std::string& name,
                                                                  const json& args);

}  // namespace zuzu::headless
