#pragma once
// A Core on the fake platform and a manual clock, with a synchronous way to call commands.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/app/commands.h"
#include "core/app/startup.h"
#include "platform/fake/fake_platform.h"

namespace zuzu::testing {

struct CoreFixture {
  explicit CoreFixture(std::string origin = "https://127.0.0.1:9", std::string ca = {}) {
    StartupOptions options;
    options.http.origin = std::move(origin);
    options.http.extra_ca = std::move(ca);
    options.new_vault_kdf = Kdf{8, 1, 1};
    auto started = start_core(fake.platform(), clock, options);
    if (!started) throw std::runtime_error(started.error());
    core = *started;
  }
  ~CoreFixture() {
    core->shutdown();
    // Background tasks (link polls, the alert poller) hold the core and borrow the clock and the
    // platform, which die with this fixture: let them end first.
    for (int i = 0; i < 400 && core.use_count() > 1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Calls a command as the page would and waits for its answer.
  Result call(const std::string& name, const json& args = json::object()) {
    std::promise<Result> answer;
    auto done = answer.get_future();
    dispatch(*core, name, json(args), [&](Result r) { answer.set_value(std::move(r)); });
    return done.get();
  }

  fake::FakePlatform fake;
  ManualClock clock;
  std::shared_ptr<Core> core;
};

}  // namespace zuzu::testing
