#pragma once
// The character's chat: the recent turns go to the service's agent, the answer comes back
// unchanged, and every trade it proposes is remembered under texts the core writes itself.
#include <string>

#include "core/base/dispatch.h"

namespace zuzu {

// A number as people write it: shortest form that reads back the same, never an exponent,
// no fraction part when whole (1, 0.05, 2.5).
[[nodiscard]] std::string plain_number(double value);

// Records the proposals of one answer in the pending proposals.
void register_proposals(Core& core, const json& proposals);

Result cmd_chat(Core& core, const Args& args);

}  // namespace zuzu
