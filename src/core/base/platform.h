#pragma once
// Everything the core needs from the operating system. The core includes no OS header: the GTK
// shell (src/platform/gtk) and the in-memory fake (src/platform/fake) implement these.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/image.h"
#include "core/base/json.h"
#include "core/base/rect.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

// One display as the system reports it: physical pixels, work area without panels and docks.
struct Monitor {
  std::string name;  // empty when the system gives it none
  double scale = 1;
  Rect frame;
  Rect work;
};

struct MonitorList {
  std::vector<Monitor> monitors;  // in the system's order
  std::optional<std::pair<double, double>> primary_origin;  // physical position, when known
};

// Physical pixels and the factor that turns them into logical ones.
struct WindowPosition {
  double x = 0, y = 0, w = 0, h = 0;
  double scale = 1;
};

// The one main window. Calls come from the UI thread (UI commands, menu handlers), except
// show(), which the show-fallback thread may call: implementations marshal as they need.
class Window {
 public:
  virtual ~Window() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
  [[nodiscard]] virtual bool visible() const = 0;
  virtual void focus() = 0;
  [[nodiscard]] virtual WindowPosition position() const = 0;
  virtual void set_rect(const Rect& logical) = 0;
  // nullopt: the whole window takes the pointer; an empty list: nothing does.
  virtual void set_input_shape(const std::optional<std::vector<Rect>>& rects) = 0;
  // Out of the way (a fullscreen window covers her screen): hidden while set, whatever show()
  // asks; show() and hide() are remembered and apply once it clears. visible() tells what the
  // screen shows, so alerts go out as notifications meanwhile.
  virtual void set_away(bool away) { (void)away; }
};

// A surface of her own, beside the page's window, where the shell shows the frames the core
// draws (a transparent X11 window here, a layered window on Windows). Called on the UI thread.
class CharacterSurface {
 public:
  virtual ~CharacterSurface() = default;
  // Shows `picture` (device pixels, RGBA, not premultiplied) with its top-left corner `left`,
  // `top` device pixels into the surface; the rest of the surface stays clear.
  virtual void present(const Image& picture, int left, int top) = 0;
  // Moves the picture already shown (the bob) without a new one.
  virtual void shift(int left, int top) = 0;
  // Her box in logical desktop pixels.
  virtual void place(const Rect& logical) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Device pixels per logical pixel on the surface's screen.
  [[nodiscard]] virtual int scale() const = 0;
  // Call her stage's tick() every `steps` animation steps from now on (1 unless she sleeps, when
  // her picture changes only every few): an idle desktop program should not wake for nothing.
  virtual void pace(int steps) { (void)steps; }
};

// Events to the page; may be called from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view name, const json& payload) = 0;
};

// A native modal dialog with two custom buttons. Blocks the calling worker until answered;
// never called on the UI thread. True when the user chose the first (accepting) button.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual bool confirm(const std::string& title, const std::string& message,
                       const std::string& ok_label, const std::string& cancel_label) = 0;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void notify(const std::string& title, const std::string& body) = 0;
};

struct MenuItem {
  std::string id;  // empty for a separator
  std::string text;
  std::string accelerator;  // a label only, e.g. "CmdOrCtrl+L"; empty for none
  bool enabled = true;
};

// Tray menu and the character's quick menu. Menu choices come back through
// the menu handler the core registers with the shell.
class Menus {
 public:
  virtual ~Menus() = default;
  virtual void set_tray(const std::vector<MenuItem>& items) = 0;
  virtual void set_tray_text(const std::string& id, const std::string& text) = 0;
  virtual void set_tray_icon(const Image& icon) = 0;
  virtual void popup_quick_menu(const std::vector<MenuItem>& items) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text, or nullopt when it holds none. Contents a password manager marked as
  // secret (the "x-kde-passwordManagerHint" target set to "secret") read as none, unread. What is
  // read may still be a password: it comes in a zeroing buffer. Called on the UI thread.
  [[nodiscard]] virtual std::optional<SecretBuffer> read_text() = 0;
};

// What reading an entry found: its text, nullopt when the store answered that there is no such
// entry, or (the error, a diagnostic only) that the store could not be asked at all: no service,
// a locked keyring that refused, a time-out. The last must never be taken for "no entry".
using StoreRead = std::expected<std::optional<std::string>, std::string>;

// Entries "vault", "quick-key" and "device-token" of the application's secret store.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  [[nodiscard]] virtual StoreRead read(std::string_view entry) = 0;
  // "keychain unavailable" when the store cannot be reached; "keychain: " + its own text otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> write(std::string_view entry,
                                                               std::string_view text) = 0;
  // Failures are ignored.
  virtual void remove(std::string_view entry) = 0;
};

class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  // Starts the default browser on url without waiting for it.
  [[nodiscard]] virtual std::expected<void, std::string> open(const std::string& url) = 0;
};

class Console {
 public:
  virtual ~Console() = default;
  virtual void write_line(const std::string& line) = 0;
};

class Monitors {
 public:
  virtual ~Monitors() = default;
  [[nodiscard]] virtual MonitorList list() = 0;
};

class HostInfo {
 public:
  virtual ~HostInfo() = default;
  // HOSTNAME when set and not empty, else the system's host name, else "PC".
  [[nodiscard]] virtual std::string host_name() = 0;
  // The word sent to the service when linking ("linux").
  [[nodiscard]] virtual std::string platform_word() = 0;
};

// What the session tells about itself: the screen locked, or the machine is about to sleep.
enum class SessionSignal { screen_locked, sleeping };

class SessionSignals {
 public:
  virtual ~SessionSignals() = default;
  // Starts listening; called once. `on_signal` may run on any thread. Signals are taken only
  // from the current owner of the service that sends them.
  virtual void watch(std::function<void(SessionSignal)> on_signal) = 0;
};

// The entry that starts the program when the user logs in.
class LoginStart {
 public:
  virtual ~LoginStart() = default;
  // Read from the system each time: the user may remove the entry, or the desktop's settings
  // switch it off, by other means.
  [[nodiscard]] virtual bool enabled() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> set_enabled(bool on) = 0;
};

class FullscreenWatch {
 public:
  virtual ~FullscreenWatch() = default;
  // Starts watching; called once. `on_change` gets whether the active window is fullscreen on
  // the character's screen, on every change of that answer, from any thread.
  virtual void watch(std::function<void(bool)> on_change) = 0;
};

// The facilities one platform offers, borrowed by the core for its whole life.
struct Platform {
  Window* window = nullptr;
  EventSink* events = nullptr;
  Dialogs* dialogs = nullptr;
  Notifier* notifier = nullptr;
  Menus* menus = nullptr;
  Clipboard* clipboard = nullptr;
  CredentialStore* store = nullptr;
  BrowserOpener* browser = nullptr;
  Console* console = nullptr;
  Monitors* monitors = nullptr;
  HostInfo* host = nullptr;
  // Optional: a platform without them has no session signals, login start or fullscreen watch.
  SessionSignals* session = nullptr;
  LoginStart* login_start = nullptr;
  FullscreenWatch* fullscreen = nullptr;
  // Optional, and not yet shown by the program: the page's window still draws her.
  CharacterSurface* character = nullptr;
  // Ends the process's event loop with this exit code (menus' quit items).
  std::function<void(int)> quit;
};

}  // namespace zuzu
