#pragma once
// The screen list the page lays itself out on: every monitor in logical pixels.
#include <vector>

#include "core/base/dispatch.h"
#include "core/base/platform.h"

namespace zuzu {

// Monitors as the system reports them (physical pixels) to screen records: scale at least 0.5,
// an id for every monitor ("display-" + its index when it has no name), frame and work area
// divided by the scale, primary by position. Values that are not finite become null.
[[nodiscard]] json screen_records(const MonitorList& list);

Result cmd_screens(Core& core, const Args& args);

}  // namespace zuzu
