#pragma once
// The one object that holds every piece of changeable state. Each member has its own lock or is
// atomic; code copies or changes one member at a time and never holds a lock across a request,
// an event, a dialog or a window call.
#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/clock.h"
#include "core/base/guarded.h"
#include "core/base/http_client.h"
#include "core/base/platform.h"
#include "core/base/task_pool.h"
#include "core/security/lock_state.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

// A trade the agent proposed in this run; only these can be confirmed.
struct Proposal {
  std::string title;
  std::string dialog_text;
  bool needs_override = false;
  bool via_bot = false;
};

// The open wallet step-up session. Its limits are counted on both clocks (see `elapsed_ms`), so
// neither setting the wall clock back nor a sleep stretches them.
struct WalletSession {
  SecretBuffer token;  // the step-up token; it never leaves the core
  Instant opened;
  std::uint64_t lasts_ms = 0;
  Instant last_use;
};

struct Prefs {
  bool clipboard = false;
  bool calls = false;
};

// The desktop's own choices, kept in desktop.json beside prefs.json.
struct DesktopPrefs {
  bool hide_fullscreen = true;  // step out of the way of a fullscreen window on her screen
};

// Her on-screen self, where the shell draws her natively (core/desktop/character_stage.h): the
// page tells it what only the page knows, as a `character` command on change.
class CharacterControl {
 public:
  virtual ~CharacterControl() = default;
  [[nodiscard]] virtual std::expected<void, std::string> apply(const json& wishes) = 0;
  // The corner of her box as her walk left it; none before the page has told her a box.
  [[nodiscard]] virtual std::optional<std::pair<double, double>> box_corner() const = 0;
};

struct CoreOptions {
  std::string config_dir;  // where prefs.json lives
};

class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(Platform platform, Clock& clock, std::shared_ptr<HttpClient> http, LockState lock_state,
       CoreOptions options = {});
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const Platform platform;
  Clock& clock;
  const std::shared_ptr<HttpClient> http;
  const CoreOptions options;

  Guarded<LockState> lock_state;
  // Held for a whole secret check (see lock/secret_check.h), so two checks never interleave
  // and the wrong-secret count cannot be raced, while the lock state itself stays free for the
  // UI during the key derivation. Taken before the lock state, never while holding it.
  std::mutex secret_checks;
  Guarded<std::optional<std::string>> pending_link_code;
  std::atomic<std::uint64_t> link_generation{0};
  std::atomic<std::uint64_t> poller_generation{0};
  std::atomic<bool> connection_ok{true};
  std::atomic<std::uint64_t> ai_calls{0};
  Guarded<std::map<std::string, Proposal>> pending_proposals;
  Guarded<std::string> last_clipboard_address;
  Guarded<std::optional<WalletSession>> wallet_session;
  // Moves on at every opening and closing of the wallet session: an open or a confirmed wallet
  // action that began before a close (or a lock, which closes it) finds a new number and ends.
  std::atomic<std::uint64_t> wallet_generation{0};
  Guarded<std::map<std::string, std::string>> wallet_map;
  Guarded<std::optional<std::vector<Rect>>> hit_shapes;
  Guarded<Prefs> prefs;
  Guarded<DesktopPrefs> desktop_prefs;
  // The active window is fullscreen on the character's screen (the platform's watch says so).
  std::atomic<bool> fullscreen_active{false};
  // The user asked to see her while she stepped aside for that window: she stays until the
  // watch's answer changes.
  std::atomic<bool> shown_over_fullscreen{false};
  // The user hid her from a menu; the tray's toggle then reads "Show Zuzu".
  std::atomic<bool> hidden_by_user{false};
  std::atomic<bool> paused{false};
  // The page said `ready` (its first layout is done), so the show-fallback has nothing to do.
  std::atomic<bool> page_ready{false};
  // Set once by the shell before the page loads, when it draws her itself; else null.
  std::atomic<CharacterControl*> character{nullptr};
  const bool biometrics_available = false;
  // Set once when the process (or a test) winds down; every background loop ends at its next wake.
  std::atomic<bool> stopping{false};

  // Sends an event to the page. Never call while holding a member's lock.
  void emit(std::string_view name, const json& payload) const;
  // Runs a short task (an async command, a follow-up) on the pool. The task borrows this Core:
  // the pool is joined before any other member goes away.
  void post(std::function<void()> task);
  // Starts a long-lived task (poller, link poll, watchdog) on a thread of its own that keeps
  // this Core alive while it runs. Its sleeper is registered before the thread starts, so a
  // manual clock never moves past a task that has not begun to sleep yet.
  using ThreadTask = std::function<void(const std::shared_ptr<Core>&, Clock::Sleeper&)>;
  [[nodiscard]] bool start_thread(ThreadTask task);
  // Stops background loops and waits for the pool.
  void shutdown();
  // Waits until no pooled task runs (end of the driver's input, tests).
  void drain();

 private:
  TaskPool pool_;  // last: destroyed (joined) first
};

}  // namespace zuzu
