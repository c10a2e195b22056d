#include "core/base/core.h"

#include <system_error>
#include <thread>

namespace zuzu {

Core::Core(Platform platform_in, Clock& clock_in, std::shared_ptr<HttpClient> http_in,
           LockState initial_lock_state, CoreOptions options_in)
    : platform(std::move(platform_in)),
      clock(clock_in),
      http(std::move(http_in)),
      options(std::move(options_in)),
      lock_state(std::move(initial_lock_state)) {}

Core::~Core() = default;

void Core::emit(std::string_view name, const json& payload) const {
  if (platform.events) platform.events->emit(name, payload);
}

void Core::post(std::function<void()> task) { pool_.post(std::move(task)); }

bool Core::start_thread(ThreadTask task) {
  try {
    auto sleeper = std::make_unique<Clock::Sleeper>(clock);
    std::thread([self = shared_from_this(), task = std::move(task), sleeper = std::move(sleeper)] {
      task(self, *sleeper);
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Core::shutdown() {
  stopping = true;
  clock.wake_all();
  pool_.drain();
}

void Core::drain() { pool_.drain(); }

}  // namespace zuzu
