/*
 * Stands in for a desktop behind the core's platform interfaces, keeping its whole state in
 * memory. Calls from the core land in fields such as the tray, dialogs and opened links, which a
 * test reads back as copies; setters on the same object prepare what the core will get in return.
 * One mutex guards those fields, while the two output callbacks and the session and fullscreen
 * handlers run outside it. The credential entries can also be mirrored to a JSON file, loaded at
 * construction and rewritten after a successful write or a remove.
 */
#include "platform/fake/fake_platform.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zuzu::fake {

FakePlatform::FakePlatform(std::optional<std::filesystem::path> store_file)
    : store_file_(std::move(store_file)) {
  // Like the real platform, so the driver names the device after the machine it runs on.
  if (const char* env = std::getenv("HOSTNAME"); env && *env) {
    host_ = env;
  } else {
    host_ = "PC";
#if defined(_WIN32)
    // Windows keeps the machine's name in the environment.
    if (const char* computer = std::getenv("COMPUTERNAME"); computer && *computer) host_ = computer;
#else
    // The zeroed buffer and the size one short of it keep the name terminated even if a long one
    // is cut. When the call fails or gives an empty name, "PC" stays.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0]) host_ = name;
#endif
  }
  monitors_.monitors.push_back({"", 1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}});
  // Matches the origin of the monitor added above, so the two agree until a test replaces the list
  // through set_monitors().
  monitors_.primary_origin = std::pair(0.0, 0.0);
  if (!store_file_) return;
  std::ifstream in(*store_file_);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed text gives a discarded value, which fails the object
  // check below, so a broken file means starting with an empty store instead of throwing.
  json stored = json::parse(text.str(), nullptr, false);
  if (!stored.is_object()) return;
  for (auto& [key, value] : stored.items()) {
    // Entries that aren't strings are skipped here, and as saving writes out store_ alone, they
    // vanish from the file at the next save.
    if (value.is_string()) store_[key] = value.get<std::string>();
  }
}

// The result holds plain pointers to this object, and the quit callback captures it too, so the
// fake must outlive each Platform handed out.
Platform FakePlatform::platform() {
  Platform p;
  p.window = this;
  p.session = this;
  p.login_start = this;
  p.fullscreen = this;
  p.events = this;
  p.dialogs = this;
  p.notifier = this;
  p.menus = this;
  p.clipboard = this;
  p.store = this;
  p.browser = this;
  p.console = this;
  p.monitors = this;
  p.host = this;
  // Records the exit code and returns; the process keeps running, so a test can go on to check
  // quits().
  p.quit = [this](int code) {
    std::lock_guard lock(mutex_);
    quits_.push_back(code);
  };
  return p;
}

void FakePlatform::show() {
  std::lock_guard lock(mutex_);
  visible_ = true;
}

void FakePlatform::hide() {
  std::lock_guard lock(mutex_);
  visible_ = false;
}

bool FakePlatform::visible() const {
  std::lock_guard lock(mutex_);
  // Two flags, so the wish survives being away: show() while away leaves this false, and
  // set_away(false) then makes it true without a second show().
  return visible_ && !away_;
}

void FakePlatform::set_away(bool away) {
  std::lock_guard lock(mutex_);
  away_ = away;
}

bool FakePlatform::away() const {
  std::lock_guard lock(mutex_);
  return away_;
}

void FakePlatform::watch(std::function<void(SessionSignal)> on_signal) {
  std::lock_guard lock(mutex_);
  on_session_ = std::move(on_signal);
}

void FakePlatform::send_session_signal(SessionSignal signal) {
  std::function<void(SessionSignal)> handler;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock but called after it is released: the mutex isn't recursive, so a
    // handler that calls back into this object, say hide(), would otherwise deadlock.
    handler = on_session_;
  }
  if (handler) handler(signal);
}

bool FakePlatform::enabled() {
  std::lock_guard lock(mutex_);
  return login_start_;
}

std::expected<void, std::string> FakePlatform::set_enabled(bool on) {
  std::lock_guard lock(mutex_);
  // Checked before the change, so a failed call leaves the entry as it was. set_login_start()
  // skips this check and can still set the state while an error is in force.
  if (login_start_error_) return std::unexpected(*login_start_error_);
  login_start_ = on;
  return {};
}

void FakePlatform::set_login_start(bool on) {
  std::lock_guard lock(mutex_);
  login_start_ = on;
}

void FakePlatform::fail_login_start(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  login_start_error_ = std::move(error);
}

void FakePlatform::watch(std::function<void(bool)> on_change) {
  std::lock_guard lock(mutex_);
  on_fullscreen_ = std::move(on_change);
}

void FakePlatform::set_fullscreen(bool fullscreen) {
  std::function<void(bool)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = on_fullscreen_;
  }
  if (handler) handler(fullscreen);
}

void FakePlatform::set_visible(bool visible) {
  std::lock_guard lock(mutex_);
  visible_ = visible;
}

WindowPosition FakePlatform::position() const {
  std::lock_guard lock(mutex_);
  return {rect_.x, rect_.y, rect_.w, rect_.h, 1};
}

void FakePlatform::set_rect(const Rect& logical) {
  std::lock_guard lock(mutex_);
  rect_ = logical;
}

void FakePlatform::set_input_shape(const std::optional<std::vector<Rect>>& rects) {
  std::lock_guard lock(mutex_);
  shape_ = rects;
}

std::optional<std::vector<Rect>> FakePlatform::input_shape() const {
  std::lock_guard lock(mutex_);
  return shape_;
}

void FakePlatform::emit(std::string_view name, const json& payload) {
  // The callback is read and run without the mutex, so it may call back into this object; it has
  // to be set before other threads start emitting. Events passed to it are not added to events().
  if (on_event) {
    on_event(name, payload);
    return;
  }
  std::lock_guard lock(mutex_);
  events_.emplace_back(std::string(name), payload);
}

std::vector<std::pair<std::string, json>> FakePlatform::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool FakePlatform::confirm(const std::string& title, const std::string& message,
                           const std::string& ok_label, const std::string& cancel_label) {
  std::unique_lock lock(mutex_);
  // Recorded before the wait, so a test can see a held dialog in dialogs_seen() while its caller
  // is still blocked.
  dialogs_.push_back({title, message, {ok_label, cancel_label}});
  // Waiting gives up the mutex, so other calls go on meanwhile. Answers are looked up after
  // release, so one queued during the hold still counts. With true and false queued, three calls
  // return true, false and then false for the empty queue.
  dialog_released_.wait(lock, [&] { return !hold_dialogs_; });
  if (answers_.empty()) return false;
  const bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void FakePlatform::queue_answers(const std::vector<bool>& answers) {
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void FakePlatform::hold_dialogs(bool hold) {
  {
    std::lock_guard lock(mutex_);
    hold_dialogs_ = hold;
  }
  // Wakes all waiters, since several threads may be held in confirm(). Each rechecks the flag, so
  // a call with hold set to true just sends them back to waiting.
  dialog_released_.notify_all();
}

std::vector<DialogSeen> FakePlatform::dialogs_seen() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

void FakePlatform::notify(const std::string& title, const std::string& body) {
  std::lock_guard lock(mutex_);
  notifications_.push_back({title, body});
}

std::vector<Notification> FakePlatform::notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

void FakePlatform::set_tray(const std::vector<MenuItem>& items) {
  std::lock_guard lock(mutex_);
  tray_ = items;
}

void FakePlatform::set_tray_text(const std::string& id, const std::string& text) {
  std::lock_guard lock(mutex_);
  // Like the real tray: before it is built, text changes have nowhere to go.
  for (auto& item : tray_) {
    if (item.id == id) item.text = text;
  }
}

void FakePlatform::set_tray_icon(const Image& icon) {
  std::lock_guard lock(mutex_);
  tray_icon_ = icon;
}

Image FakePlatform::tray_icon() const {
  std::lock_guard lock(mutex_);
  return tray_icon_;
}

void FakePlatform::popup_quick_menu(const std::vector<MenuItem>& items) {
  std::lock_guard lock(mutex_);
  quick_ = items;
}

std::vector<MenuItem> FakePlatform::tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}

std::vector<MenuItem> FakePlatform::quick_menu() const {
  std::lock_guard lock(mutex_);
  return quick_;
}

std::optional<SecretBuffer> FakePlatform::read_text() {
  std::lock_guard lock(mutex_);
  // No text and empty text differ: an empty string set by a test still yields a buffer.
  if (!clipboard_) return std::nullopt;
  return SecretBuffer::from_text(*clipboard_);
}

void FakePlatform::set_clipboard(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  clipboard_ = std::move(text);
}

StoreRead FakePlatform::read(std::string_view entry) {
  std::lock_guard lock(mutex_);
  if (store_down_) return std::unexpected(std::string("store down"));
  auto it = store_.find(std::string(entry));
  // A missing entry is a successful read of nothing, distinct from the error above for a store
  // that can't be reached.
  if (it == store_.end()) return std::nullopt;
  return it->second;
}

std::expected<void, std::string> FakePlatform::write(std::string_view entry,
                                                     std::string_view text) {
  std::lock_guard lock(mutex_);
  // Takes precedence over a text set by fail_writes(). Either failure returns before the map or
  // the file is touched.
  if (store_down_) return std::unexpected(std::string("keychain unavailable"));
  if (write_error_) return std::unexpected(*write_error_);
  store_[std::string(entry)] = std::string(text);
  save_store_locked();
  return {};
}

void FakePlatform::remove(std::string_view entry) {
  std::lock_guard lock(mutex_);
  // There is no result to report through, so the entry simply stays and is readable again once the
  // store is back up.
  if (store_down_) return;
  store_.erase(std::string(entry));
  save_store_locked();
}

std::map<std::string, std::string> FakePlatform::entries() const {
  std::lock_guard lock(mutex_);
  return store_;
}

void FakePlatform::fail_writes(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  write_error_ = std::move(error);
}

void FakePlatform::set_store_down(bool down) {
  std::lock_guard lock(mutex_);
  store_down_ = down;
}

// The caller must already hold mutex_; taking it here again would deadlock.
void FakePlatform::save_store_locked() {
  if (!store_file_) return;
  json object = json::object();
  for (const auto& [key, value] : store_) object[key] = value;
  // Write then rename, so a driver killed mid-write never leaves half a store behind.
  const auto temp = store_file_->string() + ".tmp";
  {
    // The inner scope closes the stream, flushing it, before the rename puts the file in place.
    std::ofstream out(temp, std::ios::trunc);
    out << object.dump();
  }
  std::error_code ignored;
  // A failed rename isn't reported: the entries in memory stay current while the file keeps its
  // earlier content.
  std::filesystem::rename(temp, *store_file_, ignored);
}

std::expected<void, std::string> FakePlatform::open(const std::string& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  return {};
}

std::vector<std::string> FakePlatform::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void FakePlatform::write_line(const std::string& line) {
  // Works as in emit(): a line goes either to the callback, outside the lock, or into the record,
  // not both.
  if (on_console) {
    on_console(line);
    return;
  }
  std::lock_guard lock(mutex_);
  console_.push_back(line);
}

std::vector<std::string> FakePlatform::console_lines() const {
  std::lock_guard lock(mutex_);
  return console_;
}

MonitorList FakePlatform::list() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

void FakePlatform::set_monitors(MonitorList monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

std::string FakePlatform::host_name() {
  std::lock_guard lock(mutex_);
  return host_;
}

void FakePlatform::set_host_name(std::string name) {
  std::lock_guard lock(mutex_);
  host_ = std::move(name);
}

std::vector<int> FakePlatform::quits() const {
  std::lock_guard lock(mutex_);
  return quits_;
}

}  // namespace zuzu::fake
