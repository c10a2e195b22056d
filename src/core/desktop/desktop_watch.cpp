#include "core/desktop/desktop_watch.h"

#include "core/desktop/screens.h"
#include "core/service/market.h"

namespace zuzu {

DesktopWatch::DesktopWatch(Core& core) : core_(core) { check_screens(); }

void DesktopWatch::tick() {
  if (++ticks_ % 2 == 0) check_screens();
  check_clipboard();
}

void DesktopWatch::check_screens() {
  if (!core_.platform.monitors) return;
  json records = screen_records(core_.platform.monitors->list());
  std::string text = records.dump();
  if (screens_ == text) return;
  const bool first = !screens_;
  screens_ = std::move(text);
  if (!first) core_.emit("screens", records);
}

void DesktopWatch::check_clipboard() {
  // Only a linked page offers scans; the token is in memory whenever the vault is open, so this
  // asks no secret store.
  const bool linked = core_.lock_state.inspect(
      [](const LockState& s) { return s.token.has_value() || (s.vault && s.vault->tok); });
  if (!linked) return;
  json found = fresh_clipboard_address(core_);
  if (!found.is_null()) core_.emit("clipboard", found);
}

}  // namespace zuzu
