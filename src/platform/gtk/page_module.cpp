// The page's module (zuzu-page.so): the web engine's context, the page's view and its bridge,
// started by the program once she is on screen (page_host.h).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "platform/gtk/automation.h"
#include "platform/gtk/main_window.h"
#include "platform/gtk/page_bridge.h"
#include "platform/gtk/page_host.h"
#include "platform/gtk/page_network.h"
#include "platform/gtk/page_scheme.h"
#include "platform/gtk/page_view.h"

namespace zuzu::gtk {
namespace {

constexpr const char* kAppId = "trade.korvalle.zuzu";

std::string user_dir(const char* base) { return std::string(base) + "/" + kAppId; }

// The page's local storage and WebKit's caches live in the program's own folders.
WebKitWebContext* make_context() {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", user_dir(g_get_user_data_dir()).c_str(), "base-cache-directory",
      user_dir(g_get_user_cache_dir()).c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // One small page that never navigates: the smallest caches, and no spare web process.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(context);
  close_page_network(context);
  return context;
}

class WebPage final : public PageHost {
 public:
  WebPage(MainWindow& window, PageOptions&& options) : options_(std::move(options)) {
    context_ = make_context();
    view_ = make_page_view(window, context_, bridge_.content(), options_.inspector,
                           options_.automation);
    if (options_.automation) allow_automation(context_, view_);
    bridge_.attach(window, view_, options_.on_message);
    if (options_.test_report) bridge_.enable_test_reports(options_.test_report);
    if (!options_.test_script.empty()) {
      g_signal_connect(view_, "load-changed", G_CALLBACK(run_test_script), this);
    }
    load_page(view_);
  }

  void emit(std::string_view name, const json& payload) override { bridge_.emit(name, payload); }

 private:
  static void run_test_script(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* me = static_cast<WebPage*>(self);
    if (event == WEBKIT_LOAD_FINISHED) me->bridge_.run_script(me->options_.test_script);
  }

  PageOptions options_;
  PageBridge bridge_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace
}  // namespace zuzu::gtk

extern "C" __attribute__((visibility("default"))) zuzu::gtk::PageHost* zuzu_start_page(
    zuzu::gtk::MainWindow& window, zuzu::gtk::PageOptions&& options) {
  return new zuzu::gtk::WebPage(window, std::move(options));
}
