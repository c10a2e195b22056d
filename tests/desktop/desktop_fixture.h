#pragma once
// A Core on the fake platform with its own configuration folder, as the desktop rules see it.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/app/commands.h"
#include "core/app/startup.h"
#include "platform/fake/fake_platform.h"

namespace zuzu::testing {

struct DesktopFixture {
  DesktopFixture() {
    static int serial = 0;
    config_dir = std::filesystem::temp_directory_path() /
                 ("zuzu-desktop-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(config_dir);
    StartupOptions options;
    options.http.origin = "https://127.0.0.1:9";
    options.core.config_dir = config_dir.string();
    options.new_vault_kdf = Kdf{8, 1, 1};
    auto started = start_core(fake.platform(), clock, options);
    if (!started) throw std::runtime_error(started.error());
    core = *started;
  }
  ~DesktopFixture() {
    core->shutdown();
    // Background tasks (the watchdog, the show-fallback) hold the core and borrow the clock and
    // the platform, which die with this fixture: let them end first.
    for (int i = 0; i < 400 && core.use_count() > 1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::filesystem::remove_all(config_dir);
  }

  Result call(const std::string& name, const json& args = json::object()) {
    std::promise<Result> answer;
    auto done = answer.get_future();
    dispatch(*core, name, json(args), [&](Result r) { answer.set_value(std::move(r)); });
    return done.get();
  }

  void unlock_with_new_vault() {
    auto made = call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
    if (!made) throw std::runtime_error(made.error());
  }

  std::filesystem::path config_dir;
  fake::FakePlatform fake;
  ManualClock clock;
  std::shared_ptr<Core> core;
};

}  // namespace zuzu::testing
