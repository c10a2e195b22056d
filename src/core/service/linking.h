#pragma once
// Device linking by a device code the user approves in the service's bot or web page, and the
// way back out (unlink, or a PIN reset while locked).
#include <string>

#include "core/base/dispatch.h"

namespace zuzu {

inline constexpr const char* kCodeExpiredText = "the code expired — press Connect again";

// "Zuzu on " + the host name cut to 24 characters.
[[nodiscard]] std::string device_name(const std::string& host_name);

Result cmd_link_start(Core& core, const Args& args);
// Stops a running link poll at its next check and forgets the pending code.
Result cmd_link_cancel(Core& core, const Args& args);
Result cmd_unlink(Core& core, const Args& args);

}  // namespace zuzu
