#include "platform/gtk/shell.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "core/app/commands.h"
#include "core/app/startup.h"
#include "core/desktop/character_stage.h"
#include "core/desktop/desktop_watch.h"
#include "core/desktop/menus.h"
#include "platform/gtk/character_layer.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/fullscreen_watch.h"
#include "platform/gtk/login_start.h"
#include "platform/gtk/main_window.h"
#include "platform/gtk/page_host.h"
#include "platform/gtk/page_messages.h"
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

// Events go to the page once it has started (before, it asks for what it needs as it boots);
// her lock and pause show on her at once, not at her next step.
class PageAndHer final : public EventSink {
 public:
  void emit(std::string_view name, const json& payload) override {
    if (PageHost* page = page_.load()) page->emit(name, payload);
    CharacterStage* stage = stage_.load();
    if ((name == "lock" || name == "paused") && stage) post_to_ui([stage] { stage->refresh(); });
  }
  void show_on(CharacterStage& stage) { stage_ = &stage; }
  void send_to(PageHost& page) { page_ = &page; }

 private:
  std::atomic<PageHost*> page_{nullptr};
  std::atomic<CharacterStage*> stage_{nullptr};
};

// The page starts once her window is on screen and drawn, or kLatestMs after start when she is
// not shown by then, so that loading the web engine never holds her first frame back.
class PageStart {
 public:
  PageStart(MainWindow& window, PageOptions options, PageAndHer& events)
      : window_(window), options_(std::move(options)), events_(events) {
    g_signal_connect(window.gtk_window(), "map-event", G_CALLBACK(on_map), this);
    g_timeout_add(kLatestMs, [](gpointer self) -> gboolean {
      static_cast<PageStart*>(self)->soon();
      return G_SOURCE_REMOVE;
    }, this);
  }
  // What failed, when the page could not start (the program then ends).
  std::function<void(const std::string&)> on_failed;

 private:
  static constexpr unsigned kLatestMs = 300;

  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<PageStart*>(self)->soon();
    return FALSE;
  }
  // At idle priority, after the frame clock has painted her.
  void soon() {
    if (asked_) return;
    asked_ = true;
    g_idle_add([](gpointer self) -> gboolean {
      static_cast<PageStart*>(self)->start();
      return G_SOURCE_REMOVE;
    }, this);
  }
  void start() {
    g_signal_handlers_disconnect_by_data(window_.gtk_window(), this);
    auto page = start_page(window_, std::move(options_));
    if (!page) {
      if (on_failed) on_failed(page.error());
      return;
    }
    page_ = std::move(*page);
    events_.send_to(*page_);
  }

  MainWindow& window_;
  PageOptions options_;
  PageAndHer& events_;
  bool asked_ = false;
  std::unique_ptr<PageHost> page_;
};

}  // namespace

int run_shell(const ShellOptions& options) {
  g_set_prgname("zuzu");
  g_set_application_name("Zuzu");
  mark_ui_thread();
  choose_display_backend();
  if (!gtk_init_check(nullptr, nullptr)) return fail(kRunFailed);

  // Start-up: the window, the HTTP client, the vault and Core, her picture; the page once she
  // shows.
  SecretStore store;
  XdgBrowserOpener browser;
  SystemHostInfo host;
  StdoutConsole console;
  GdkMonitors monitors;
  GtkClipboardReader clipboard;
  DesktopNotifier notifier;
  PageAndHer events;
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

  window.create();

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
  PageMessages messages(core);
  PageOptions page;
  page.on_message = [&messages](std::string_view text, PageOptions::Reply reply) {
    messages.handle(text, std::move(reply));
  };
  page.inspector = options.inspector;
  page.automation = options.automation;
  page.test_script = options.test_script;
  page.test_report = options.test_report;
  PageStart page_start(window, std::move(page), events);
  page_start.on_failed = [&](const std::string& error) {
    setup_failed = true;
    setup_error = error;
    gtk_main_quit();
  };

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
