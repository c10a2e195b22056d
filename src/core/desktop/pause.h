#pragma once
#include "core/base/dispatch.h"

namespace zuzu {

// Sets the pause flag, relabels the tray's pause item and tells the page.
void set_paused(Core& core, bool on);

Result cmd_set_pause(Core& core, const Args& args);

}  // namespace zuzu
