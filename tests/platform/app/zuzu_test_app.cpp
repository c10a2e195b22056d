// The real program with two test-only additions: a script run in the page once it has loaded,
// and a "zuzuTest" message handler whose messages are printed as "[zuzu-test] " lines.
//
//   zuzu-test-app [--script FILE] [--config-dir DIR] [--origin URL] [--ca FILE] [--automation]
//
// --automation lets a WebDriver (WebKitWebDriver, which adds that flag itself) drive the page.
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/gtk/shell.h"

int main(int argc, char** argv) {
  zuzu::gtk::ShellOptions options;
  options.http.origin = "https://127.0.0.1:9";
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--automation") {
      options.automation = true;
      continue;
    }
    if (i + 1 == argc) {
      std::fprintf(stderr, "zuzu-test-app: %s needs a value\n", flag.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    if (flag == "--script") {
      std::ifstream in(value);
      std::stringstream text;
      text << in.rdbuf();
      options.test_script = text.str();
    } else if (flag == "--config-dir") {
      options.config_dir = value;
    } else if (flag == "--origin") {
      options.http.origin = value;
    } else if (flag == "--ca") {
      options.http.extra_ca = value;
    } else {
      std::fprintf(stderr, "zuzu-test-app: unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  static std::mutex out;
  options.test_report = [](const std::string& line) {
    std::lock_guard lock(out);
    std::printf("[zuzu-test] %s\n", line.c_str());
    std::fflush(stdout);
  };
  return zuzu::gtk::run_shell(options);
}
