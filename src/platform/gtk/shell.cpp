#include "platform/gtk/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "core/app/commands.h"
#include "core/app/startup.h"
#include "core/desktop/character_stage.h"
#include "core/desktop/desktop_watch.h"
#include "core/desktop/menus.h"
#include "platform/gtk/automation.h"
#include "platform/gtk/character_layer.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/fullscreen_watch.h"
#include "platform/gtk/login_start.h"
#include "platform/gtk/main_window.h"
#include "platform/gtk/page_bridge.h"
#include "platform/gtk/page_network.h"
#include "platform/gtk/page_scheme.h"
#include "platform/gtk/secret_store.h"
#include "platform/gtk/session_signals.h"
#include "platform/gtk/system_services.h"
#include "platform/gtk/tray_menus.h"
#include "platform/gtk/ui_thread.h"
#include "platform/gtk/wayland_backend.h"

namespace zuzu::gtk {
namespace {

constexpr const char* kAppId = "trade.korvalle.zuzu";
constexpr const char* kRunFailed = "error while running Zuzu";

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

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

struct TestScript {
  PageBridge* bridge;
  std::string script;
};

void run_test_script(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* test = static_cast<TestScript*>(data);
  test->bridge->run_script(test->script);
}

void free_test_script(gpointer data, GClosure*) { delete static_cast<TestScript*>(data); }

// Events go to the page; her lock and pause show on her at once, not at her next step.
class PageAndHer final : public EventSink {
 public:
  explicit PageAndHer(PageBridge& page) : page_(page) {}
  void emit(std::string_view name, const json& payload) override {
    page_.emit(name, payload);
    CharacterStage* stage = stage_.load();
    if ((name == "lock" || name == "paused") && stage) post_to_ui([stage] { stage->refresh(); });
  }
  void show_on(CharacterStage& stage) { stage_ = &stage; }

 private:
  PageBridge& page_;
  std::atomic<CharacterStage*> stage_{nullptr};
};

}  // namespace

int run_shell(const ShellOptions& options) {
  g_set_prgname("zuzu");
  g_set_application_name("Zuzu");
  mark_ui_thread();
  choose_display_backend();
  if (!gtk_init_check(nullptr, nullptr)) return fail(kRunFailed);

  // Start-up: the page starts loading, then the HTTP client, the vault and Core.
  SecretStore store;
  XdgBrowserOpener browser;
  SystemHostInfo host;
  StdoutConsole console;
  GdkMonitors monitors;
  GtkClipboardReader clipboard;
  DesktopNotifier notifier;
  PageBridge bridge;
  PageAndHer events(bridge);
  MainWindow window;
  MessageDialogs dialogs(window);
  TrayMenus menus(window);
  DBusSessionSignals session;
  XdgLoginStart login_start;
  X11FullscreenWatch fullscreen(window);

  int exit_code = 0;
  Platform platform;
  platform.window = &window;
  platform.events = &events;
  platform.dialogs = &dialogs;
  platform.notifier = &notifier;
  platform.menus = &menus;
  platform.clipboard = &clipboard;
  platform.store = &store;
  platform.browser = &browser;
  platform.console = &console;
  platform.monitors = &monitors;
  platform.host = &host;
  platform.session = &session;
  platform.login_start = &login_start;
  platform.fullscreen = &fullscreen;
  platform.quit = [&exit_code](int code) {
    post_to_ui([&exit_code, code] {
      exit_code = code;
      gtk_main_quit();
    });
  };

  // The shell first: the main window, hidden, with the page loading into it. WebKit starts its
  // web process right away, so that process starts up while the core does; the page's first
  // request is served, and its first message answered, only once the main loop runs below.
  WebKitWebContext* context = make_context();
  window.create(context, bridge.content(), options.inspector, options.automation);
  if (options.automation) allow_automation(context, window.web_view());
  bridge.attach(window);
  window.load_page();

  StartupOptions startup;
  startup.http = options.http;
  startup.core.config_dir =
      options.config_dir.empty() ? user_dir(g_get_user_config_dir()) : options.config_dir;
  SystemClock clock;
  auto started = start_core(platform, clock, startup);
  if (!started) return fail(started.error());
  std::shared_ptr<Core> core = *started;

  // Her picture, drawn here over the page: the page tells her stage what only it knows.
  CharacterLayer layer(window);
  CharacterStage stage(*core, layer);
  core->character = &stage;
  events.show_on(stage);
  layer.start(stage);
  stage.show_early();
  // The screens and the clipboard are watched here, so the page sleeps while only she shows.
  // (The process ends without unwinding, so the timer never outlives the watch.)
  DesktopWatch watch(*core);
  g_timeout_add(DesktopWatch::kTickMs, [](gpointer w) -> gboolean {
    static_cast<DesktopWatch*>(w)->tick();
    return G_SOURCE_CONTINUE;
  }, &watch);

  // Registration: menu events, then the setup step, then the command handler.
  menus.on_choice = [core](const std::string& id) { handle_menu_event(*core, id); };
  window.on_closed = [] { gtk_main_quit(); };
  bool setup_failed = false;
  std::string setup_error;
  post_to_ui([&] {
    if (auto setup = run_setup_step(*core); !setup) {
      setup_failed = true;
      setup_error = setup.error();
      gtk_main_quit();
    }
  });
  bridge.set_dispatcher([core](const std::string& cmd, json args, PageBridge::Reply reply) {
    dispatch(*core, cmd, std::move(args), [reply = std::move(reply)](Result result) {
      if (result) {
        reply(true, *result);
      } else {
        reply(false, result.error());
      }
    });
  });
  if (options.test_report) bridge.enable_test_reports(options.test_report);
  if (!options.test_script.empty()) {
    g_signal_connect_data(window.web_view(), "load-changed", G_CALLBACK(run_test_script),
                          new TestScript{&bridge, options.test_script}, free_test_script,
                          GConnectFlags(0));
  }

  gtk_main();

  // Nothing is written on the way out: every stored value was written when it changed. Worker
  // threads may still hold Core, so the process ends here without unwinding under them.
  core->stopping = true;
  std::fflush(stdout);
  std::fflush(stderr);
  if (setup_failed) {
    std::fprintf(stderr, "%s\n", setup_error.c_str());
    std::_Exit(1);
  }
  std::_Exit(exit_code);
}

}  // namespace zuzu::gtk
