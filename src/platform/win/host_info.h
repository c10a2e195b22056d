#pragma once
// The machine's name for the device name, and the platform word sent when linking.
#include "core/base/platform.h"

namespace zuzu::win {

class WindowsHostInfo final : public HostInfo {
 public:
  // HOSTNAME when set and not empty (as on Linux, so a user can name the device), else the
  // machine's name from COMPUTERNAME, else "PC".
  [[nodiscard]] std::string host_name() override;
  [[nodiscard]] std::string platform_word() override { return "windows"; }
};

}  // namespace zuzu::win
