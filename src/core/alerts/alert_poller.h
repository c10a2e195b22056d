#pragma once
// The alert stream: one long-lived task per login that turns the service's alerts into `alert`
// events (redacted while locked), system notifications while the window is hidden, and `conn`
// reachability reports.
#include "core/base/core.h"

namespace zuzu {

// Supersedes any running poller and starts a new one.
void start_alert_poller(Core& core);
// Starts a poller when a device token is in memory (preference changes, unlock, linking).
void restart_alert_poller(Core& core);

// The page's view of one alert while details are hidden.
[[nodiscard]] json redact_alert(const json& alert);

}  // namespace zuzu
