#pragma once
// Trades the agent proposed: confirmed only when this run received them, behind the lock, by
// policy the secret, and the user's yes in a native dialog; or cancelled.
#include "core/base/dispatch.h"

namespace zuzu {

Result cmd_confirm_proposal(Core& core, const Args& args);
Result cmd_cancel_proposal(Core& core, const Args& args);

}  // namespace zuzu
