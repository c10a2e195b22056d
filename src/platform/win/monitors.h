#pragma once
// The displays as Windows reports them.
#include "core/base/platform.h"

namespace zuzu::win {

class WindowsMonitors final : public Monitors {
 public:
  // In the order EnumDisplayMonitors gives; physical pixels when the process is per-monitor DPI
  // aware (the shell's manifest says so), with each display's own DPI as its scale.
  [[nodiscard]] MonitorList list() override;
};

}  // namespace zuzu::win
