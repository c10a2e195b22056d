#pragma once
// An in-memory platform: what the core shows, opens, stores and asks is recorded for tests and
// the headless driver, and the answers (clipboard, dialogs, window state) are set by them.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/platform.h"

namespace zuzu::fake {

struct DialogSeen {
  std::string title, message;
  std::vector<std::string> buttons;
};

struct Notification {
  std::string title, body;
};

class FakePlatform final : public Window,
                           public EventSink,
                           public Dialogs,
                           public Notifier,
                           public Menus,
                           public Clipboard,
                           public CredentialStore,
                           public BrowserOpener,
                           public Console,
                           public Monitors,
                           public HostInfo,
                           public SessionSignals,
                           public LoginStart,
                           public FullscreenWatch {
 public:
  // With a store file the credential entries live in it (a JSON object), so a restart sees them.
  explicit FakePlatform(std::optional<std::filesystem::path> store_file = std::nullopt);

  [[nodiscard]] Platform platform();

  // Where events and console lines go (the driver prints them); recorded when unset.
  std::function<void(std::string_view, const json&)> on_event;
  std::function<void(const std::string&)> on_console;

  // Window
  void show() override;
  void hide() override;
  [[nodiscard]] bool visible() const override;
  void focus() override {}
  [[nodiscard]] WindowPosition position() const override;
  void set_rect(const Rect& logical) override;
  void set_input_shape(const std::optional<std::vector<Rect>>& rects) override;
  void set_visible(bool visible);
  // Away: visible() is false while set; show() and hide() still record the wish.
  void set_away(bool away) override;
  [[nodiscard]] bool away() const;
  [[nodiscard]] std::optional<std::vector<Rect>> input_shape() const;

  // EventSink
  void emit(std::string_view name, const json& payload) override;
  [[nodiscard]] std::vector<std::pair<std::string, json>> events() const;

  // Dialogs: queued answers are used in order; with none queued the dialog is declined. While
  // held, a dialog stays open (its caller waits) until released, as a user who walks away.
  bool confirm(const std::string& title, const std::string& message, const std::string& ok_label,
               const std::string& cancel_label) override;
  void queue_answers(const std::vector<bool>& answers);
  void hold_dialogs(bool hold);
  [[nodiscard]] std::vector<DialogSeen> dialogs_seen() const;

  // Notifier
  void notify(const std::string& title, const std::string& body) override;
  [[nodiscard]] std::vector<Notification> notifications() const;

  // Menus
  void set_tray(const std::vector<MenuItem>& items) override;
  void set_tray_text(const std::string& id, const std::string& text) override;
  void set_tray_icon(const Image& icon) override;
  void popup_quick_menu(const std::vector<MenuItem>& items) override;
  [[nodiscard]] Image tray_icon() const;
  [[nodiscard]] std::vector<MenuItem> tray() const;
  [[nodiscard]] std::vector<MenuItem> quick_menu() const;

  // Clipboard
  [[nodiscard]] std::optional<SecretBuffer> read_text() override;
  void set_clipboard(std::optional<std::string> text);

  // CredentialStore
  [[nodiscard]] StoreRead read(std::string_view entry) override;
  [[nodiscard]] std::expected<void, std::string> write(std::string_view entry,
                                                       std::string_view text) override;
  void remove(std::string_view entry) override;
  [[nodiscard]] std::map<std::string, std::string> entries() const;
  // Makes every write fail with this text (nullopt: writes work again).
  void fail_writes(std::optional<std::string> error);
  // A store that cannot be reached: reads fail as unavailable, writes as "keychain unavailable".
  void set_store_down(bool down);

  // BrowserOpener
  [[nodiscard]] std::expected<void, std::string> open(const std::string& url) override;
  [[nodiscard]] std::vector<std::string> opened() const;

  // Console
  void write_line(const std::string& line) override;
  [[nodiscard]] std::vector<std::string> console_lines() const;

  // Monitors
  [[nodiscard]] MonitorList list() override;
  void set_monitors(MonitorList monitors);

  // HostInfo
  [[nodiscard]] std::string host_name() override;
  [[nodiscard]] std::string platform_word() override { return "linux"; }
  void set_host_name(std::string name);

  // SessionSignals: the test sends what the session would.
  void watch(std::function<void(SessionSignal)> on_signal) override;
  void send_session_signal(SessionSignal signal);

  // LoginStart: an entry that exists or not; with an error set, changes fail with it.
  [[nodiscard]] bool enabled() override;
  [[nodiscard]] std::expected<void, std::string> set_enabled(bool on) override;
  void set_login_start(bool on);
  void fail_login_start(std::optional<std::string> error);

  // FullscreenWatch: the test says when a fullscreen window comes and goes.
  void watch(std::function<void(bool)> on_change) override;
  void set_fullscreen(bool fullscreen);

  // Quit requests (exit codes) in order.
  [[nodiscard]] std::vector<int> quits() const;

 private:
  void save_store_locked();

  mutable std::mutex mutex_;
  bool visible_ = false;
  bool away_ = false;
  std::function<void(SessionSignal)> on_session_;
  std::function<void(bool)> on_fullscreen_;
  bool login_start_ = false;
  std::optional<std::string> login_start_error_;
  Rect rect_{0, 0, 300, 200};
  std::optional<std::vector<Rect>> shape_;
  std::vector<std::pair<std::string, json>> events_;
  std::deque<bool> answers_;
  bool hold_dialogs_ = false;
  std::condition_variable dialog_released_;
  std::vector<DialogSeen> dialogs_;
  std::vector<Notification> notifications_;
  std::vector<MenuItem> tray_, quick_;
  Image tray_icon_;
  std::optional<std::string> clipboard_;
  std::optional<std::filesystem::path> store_file_;
  std::map<std::string, std::string> store_;
  std::optional<std::string> write_error_;
  bool store_down_ = false;
  std::vector<std::string> opened_;
  std::vector<std::string> console_;
  MonitorList monitors_;
  std::string host_;
  std::vector<int> quits_;
};

}  // namespace zuzu::fake
