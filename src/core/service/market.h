#pragma once
// The read-and-act commands on the user's holdings: positions, hold (automatic exits off or
// on), where a token lives, a token scan, and the clipboard check that offers scans.
#include "core/base/dispatch.h"

namespace zuzu {

Result cmd_positions(Core& core, const Args& args);
Result cmd_set_hold(Core& core, const Args& args);
Result cmd_where_is(Core& core, const Args& args);
Result cmd_scan(Core& core, const Args& args);
Result cmd_clipboard_check(Core& core, const Args& args);

// A contract address newly copied to the clipboard ({"kind", "address"}), or null: while the
// preference is on, she is not paused and the vault is open, and only once per address.
[[nodiscard]] json fresh_clipboard_address(Core& core);

}  // namespace zuzu
