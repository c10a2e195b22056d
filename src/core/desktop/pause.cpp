/*
 * Stores the pause flag before the tray label and the "paused" event follow, for menu and command
 * alike.
 */
#include "core/desktop/pause.h"

#include "core/base/core.h"

namespace zuzu {

void set_paused(Core& core, bool on) {
  core.paused.exchange(on);
  if (core.platform.menus) core.platform.menus->set_tray_text("pause", on ? "Resume" : "Pause");
  core.emit("paused", on);
}

Result cmd_set_pause(Core& core, const Args& args) {
  set_paused(core, args.boolean("on"));
  return nullptr;
}

}  // namespace zuzu
