#pragma once
// The wallet view's commands: whether wallet control is on for this desktop's key, asking the
// service to turn it on, and the wallet actions, sent with the step-up session's token.
#include "core/base/dispatch.h"

namespace zuzu {

Result cmd_wallet_state(Core& core, const Args& args);
Result cmd_wallet_enable(Core& core, const Args& args);
Result cmd_wallet_call(Core& core, const Args& args);

}  // namespace zuzu
