#pragma once
// Locking with the session: at once when the screen locks or the machine is about to sleep,
// when the policy's sleep choice is on. The watchdog's clock-drift rule still catches a sleep
// that sent no signal.
#include "core/base/core.h"

namespace zuzu {

inline constexpr const char* kScreenLockedWhy = "the screen locked";
inline constexpr const char* kSleepWhy = "the Mac went to sleep";

// Locks an open vault whose policy says "onSleep"; otherwise does nothing.
void lock_for_session(Core& core, SessionSignal signal);

// Start-up: listens to the platform's session signals for the life of the core.
void start_session_watch(Core& core);

}  // namespace zuzu
