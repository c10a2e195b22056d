#pragma once
// The page's door to the core: installs `window.__zuzu` (invoke, listen, window operations),
// hands the page's messages to the program and sends events back.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/base/event_outbox.h"
#include "core/base/json.h"
#include "platform/gtk/page_host.h"

namespace zuzu::gtk {

class MainWindow;

class PageBridge final {
 public:
  PageBridge();
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  [[nodiscard]] WebKitUserContentManager* content() const { return content_; }
  // The page in `view`, shown in `window`; its messages go to `on_message`.
  void attach(MainWindow& window, WebKitWebView* view,
              std::function<void(std::string_view, PageOptions::Reply)> on_message);

  // Any thread.
  void emit(std::string_view name, const json& payload);

  // Runs a script in the page (test builds only use this).
  void run_script(const std::string& script);
  // Lines a test build's page posts to the "zuzuTest" handler.
  void enable_test_reports(std::function<void(const std::string&)> sink);

 private:
  static gboolean on_invoke(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_take_events(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer self);
  static void on_window_op(WebKitUserContentManager*, WebKitJavascriptResult* message,
                           gpointer self);
  static void on_test_report(WebKitUserContentManager*, WebKitJavascriptResult* message,
                             gpointer self);
  [[nodiscard]] bool from_app() const;
  void deliver(const std::string& script);

  WebKitUserContentManager* content_ = nullptr;
  MainWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<void(std::string_view, PageOptions::Reply)> on_message_;
  std::function<void(const std::string&)> test_sink_;
  EventOutbox outbox_;  // UI thread only
};

}  // namespace zuzu::gtk
