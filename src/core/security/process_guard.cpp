#include "core/security/process_guard.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace zuzu {

void guard_process() noexcept {
#if defined(__linux__)
  // Also makes /proc/<pid>/mem and ptrace refuse other processes of the same user; children
  // started with exec (the web processes) get their own, default setting.
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace zuzu
