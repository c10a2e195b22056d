#pragma once
// Device linking by a device code the user approves in the service's bot or web page, and the
// way back out (unlink, or a PIN reset while locked).
#include <string>

#include "core/app/commands.h"

namespace zuzu {

inline constexpr const char* kCodeExpiredText = "the code expired — press Connect again";

// "Zuzu on " + the host name cut to 24 characters.
[[nodiscard]] std::string device_name(const std::string& host_name);

// Ends a running link poll at its next check (with its copy of the data key) and forgets the
// pending code: link_cancel, and whenever the vault the poll would store into is wiped.
void end_link_poll(Core& core);

Result cmd_link_start(Core& core, const Args& args);
// Stops a running link poll at its next check and forgets the pending code.
Result cmd_link_cancel(Core& core, const Args& args);
Result cmd_unlink(Core& core, const Args& args);

}  // namespace zuzu
