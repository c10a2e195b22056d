#include "core/shared/link_poll.h"

#include "core/base/core.h"

namespace zuzu {

void end_link_poll(Core& core) {
  core.link_generation.fetch_add(1);
  core.pending_link_code.update([](auto& code) { code.reset(); });
  core.clock.wake_all();
}

}  // namespace zuzu
