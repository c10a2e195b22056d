#pragma once
// The Linux program: start-up, the GTK main loop and the end.
#include <functional>
#include <string>

#include "core/base/http_client.h"

namespace zuzu::gtk {

struct ShellOptions {
  HttpConfig http;
  // Where prefs.json lives; empty: $XDG_CONFIG_HOME/trade.korvalle.zuzu (default ~/.config/...).
  std::string config_dir;
  bool inspector = false;
  // Test builds only: a script run in the page once it has loaded, and a sink for what the
  // page posts to its "zuzuTest" handler.
  std::string test_script;
  std::function<void(const std::string&)> test_report;
  // Test program only: a WebDriver (WebKitWebDriver) may drive the page.
  bool automation = false;
};

// Runs the program; answers the process's exit code.
[[nodiscard]] int run_shell(const ShellOptions& options);

}  // namespace zuzu::gtk
