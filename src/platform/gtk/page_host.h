#pragma once
// The page's half of the shell: the web engine, the page in its view and the bridge between
// them. It is a module of its own (page_module.cpp, built as zuzu-page.so), loaded once she is
// on screen: the web engine's libraries bind all their symbols as they load, which took longer
// than the whole start-up without them. The program reaches it only through this header.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace zuzu::gtk {

class MainWindow;

struct PageOptions {
  using Reply = std::function<void(bool ok, const json& value)>;
  // One message from the page, on the UI thread. The text may carry a PIN or passphrase and is
  // wiped once the call returns; `reply` may be called later, from any thread.
  std::function<void(std::string_view message, Reply reply)> on_message;
  bool inspector = false;
  // Test program only: a WebDriver (WebKitWebDriver) may drive the page.
  bool automation = false;
  // Test builds only: a script run in the page once it has loaded, and a sink for what the
  // page posts to its "zuzuTest" handler.
  std::string test_script;
  std::function<void(const std::string&)> test_report;
};

class PageHost {
 public:
  virtual ~PageHost() = default;
  // Sends an event to the page; any thread.
  virtual void emit(std::string_view name, const json& payload) = 0;
};

// The module's one entry point, found by this name: puts the page's view into `window` and
// starts loading the page. The module stays loaded for the program's life.
using StartPage = PageHost* (*)(MainWindow& window, PageOptions&& options);
inline constexpr const char* kStartPageSymbol = "zuzu_start_page";

// Loads the module from beside the program (or from where the build put it) and starts the page.
// Fails with a text saying what was missing.
[[nodiscard]] std::expected<std::unique_ptr<PageHost>, std::string> start_page(
    MainWindow& window, PageOptions options);

}  // namespace zuzu::gtk
