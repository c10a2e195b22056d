#pragma once
#include <deque>
#include <functional>
// The page's door to the core: installs `window.__zuzu` (invoke, listen, window operations),
// takes command calls from the page and sends events back.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/base/platform.h"

namespace zuzu::gtk {

class MainWindow;

class PageBridge final : public EventSink {
 public:
  using Reply = std::function<void(bool ok, const json& value)>;
  // Runs one command call on the UI thread; `reply` may be called later from any thread.
  using Dispatcher = std::function<void(const std::string& cmd, json args, Reply reply)>;

  PageBridge();
  ~PageBridge() override;
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  [[nodiscard]] WebKitUserContentManager* content() const { return content_; }
  void attach(MainWindow& window);
  void set_dispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }

  // EventSink: any thread.
  void emit(std::string_view name, const json& payload) override;

  // Runs a script in the page (test builds only use this).
  void run_script(const std::string& script);
  // Lines a test build's page posts to the "zuzuTest" handler.
  void enable_test_reports(std::function<void(const std::string&)> sink);

 private:
  static gboolean on_invoke(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self);
  static void on_window_op(WebKitUserContentManager*, WebKitJavascriptResult* message,
                           gpointer self);
  static void on_test_report(WebKitUserContentManager*, WebKitJavascriptResult* message,
                             gpointer self);
  [[nodiscard]] bool from_app() const;
  void deliver(const std::string& script);

  WebKitUserContentManager* content_ = nullptr;
  MainWindow* window_ = nullptr;
  Dispatcher dispatcher_;
  // A UI command may spin a nested main loop (the clipboard read does); calls arriving meanwhile
  // wait here so UI commands still run one at a time, in arrival order.
  bool dispatching_ = false;
  std::deque<std::function<void()>> waiting_;
  std::function<void(const std::string&)> test_sink_;
};

}  // namespace zuzu::gtk
