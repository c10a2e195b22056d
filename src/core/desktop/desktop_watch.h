#pragma once
// What the desktop changes while the page sleeps: the screens (a monitor plugged in or out, a
// panel that moves the work area) and an address copied to the clipboard. Watched here, on the
// shell's timer, so that a page showing nothing but her is not woken every few seconds to ask;
// each change reaches it as one event ("screens" with the screen records, "clipboard" with the
// address found). UI thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/core.h"

namespace zuzu {

class DesktopWatch {
 public:
  // The clipboard is looked at every tick, the screens every other one (every 3 s).
  static constexpr int kTickMs = 1500;

  // Takes the screens as they are now, so a change made before the page asks is still told.
  explicit DesktopWatch(Core& core);

  void tick();

 private:
  void check_screens();
  void check_clipboard();

  Core& core_;
  std::optional<std::string> screens_;  // the records last seen, as JSON text
  std::uint64_t ticks_ = 0;
};

}  // namespace zuzu
