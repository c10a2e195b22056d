#include "core/alerts/alert_poller.h"

#include <algorithm>

#include "core/alerts/sse_reader.h"
#include "core/shared/service_errors.h"

namespace zuzu {
namespace {

constexpr std::uint64_t kReplayMs = 300'000;
constexpr std::uint64_t kIdleMs = 600'000;
constexpr std::uint64_t kPausedRecheckMs = 5'000;
constexpr std::uint64_t kNotFoundWaitMs = 300'000;
constexpr std::uint64_t kFirstBackoffS = 5;
constexpr std::uint64_t kMaxBackoffS = 120;
// A stream that ends (or overflows) right after connecting must not turn into a busy loop.
constexpr std::uint64_t kMinConnectGapMs = 1'000;

struct TitleRow {
  std::string_view kind, title;
};
constexpr TitleRow kRedactedTitles[] = {
    {"order", "🍌 An order finished"}, {"watch", "👀 A wallet you watch moved"},
    {"fill", "🍌 A trade filled"},     {"exit", "🍌 A position closed"},
    {"call", "🏃 New call"},
};
constexpr std::string_view kOtherTitle = "🍌 New alert";

bool is_event_word(const std::string& word) {
  if (word.size() > 24) return false;
  return std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

class Poller {
 public:
  Poller(Core& core, std::uint64_t generation) : core_(core), generation_(generation) {
    const std::uint64_t now = core.clock.wall_ms();
    since_ = now > kReplayMs ? now - kReplayMs : 0;
  }

  void run(Clock::Sleeper& sleeper) {
    std::uint64_t backoff = kFirstBackoffS;
    std::uint64_t last_start = 0;
    bool started = false;
    auto sleep = [&](std::uint64_t ms) {
      return sleeper.sleep_for(ms, [&] { return superseded(); });
    };
    while (!superseded()) {
      if (core_.paused) {
        sleep(kPausedRecheckMs);
        continue;
      }
      auto token = core_.lock_state.inspect([](const LockState& s) { return s.token; });
      if (!token) return;
      const bool calls = core_.prefs.read().calls;
      const std::uint64_t now = core_.clock.mono_ms();
      const bool idle = core_.lock_state.inspect([&](const LockState& s) {
        return !s.vault || !s.unlocked || now < s.last_activity_mono ||
               now - s.last_activity_mono >= kIdleMs;
      });
      if (started) {
        const std::uint64_t since_start = core_.clock.mono_ms() - last_start;
        if (since_start < kMinConnectGapMs && !sleep(kMinConnectGapMs - since_start)) return;
      }
      started = true;
      last_start = core_.clock.mono_ms();

      const std::string path = "/api/desktop/alerts?since=" + std::to_string(since_) +
                               "&calls=" + (calls ? "1" : "0") + "&idle=" + (idle ? "1" : "0");
      SseReader reader;
      StreamHandlers handlers{
          [&](std::string_view chunk) {
            if (superseded()) return false;
            return reader.feed(chunk, [&](const SseEvent& e) { handle(e); });
          },
          [&] { return superseded(); },
          [&] {
            backoff = kFirstBackoffS;
            if (!core_.connection_ok.exchange(true)) {
              core_.emit("conn", json{{"ok", true}, {"retryS", nullptr}});
            }
          }};
      std::expected<void, ServiceError> streamed;
      sleeper.outside_clock([&] { streamed = core_.http->stream(path, token->view(), handlers); });
      if (streamed) continue;  // ended, timed out or overflowed: reconnect at once
      const ServiceError& error = streamed.error();
      if (error.kind == ServiceError::Kind::rejected_token) {
        if (!superseded()) drop_login_if_current(core_, error.message, token->view());
        return;
      }
      token.reset();
      if (error.kind == ServiceError::Kind::http_failure && error.status == 404) {
        sleep(kNotFoundWaitMs);
        continue;
      }
      if (superseded()) return;
      core_.connection_ok.store(false);
      core_.emit("conn", json{{"ok", false}, {"retryS", backoff}});
      sleep(backoff * 1000);
      backoff = std::min(backoff * 2, kMaxBackoffS);
    }
  }

 private:
  bool superseded() const {
    return core_.poller_generation.load() != generation_ || core_.stopping.load();
  }

  void handle(const SseEvent& event) {
    if (event.type != "alert") return;
    json alert = json::parse(event.data, nullptr, false);
    if (alert.is_discarded()) return;
    if (alert.is_object()) {
      auto at = alert.find("at");
      if (at != alert.end() && at->is_number_unsigned()) since_ = std::max(since_, at->get<std::uint64_t>());
    }
    const bool full = core_.lock_state.inspect([](const LockState& s) {
      if (!s.vault) return false;
      if (s.unlocked) return true;
      return !s.vault->policy.hideDetails;
    });
    json payload = full ? std::move(alert) : redact_alert(alert);
    if (core_.platform.window && !core_.platform.window->visible() && core_.platform.notifier) {
      const json title = payload.is_object() ? payload.value("title", json()) : json();
      const json body = payload.is_object() ? payload.value("body", json()) : json();
      core_.platform.notifier->notify(title.is_string() ? title.get<std::string>() : "Zuzu",
                                      body.is_string() ? body.get<std::string>() : "");
    }
    core_.emit("alert", payload);
  }

  Core& core_;
  const std::uint64_t generation_;
  std::uint64_t since_;
};

}  // namespace

json redact_alert(const json& alert) {
  const json none;
  auto member = [&](const char* key) -> const json& {
    if (!alert.is_object()) return none;
    auto it = alert.find(key);
    return it == alert.end() ? none : *it;
  };
  const json& kind = member("kind");
  std::string_view title = kOtherTitle;
  for (const auto& row : kRedactedTitles) {
    if (kind.is_string() && kind.get_ref<const std::string&>() == row.kind) title = row.title;
  }
  json event = nullptr;
  const json& ev = member("ev");
  if (ev.is_object()) {
    auto e = ev.find("e");
    if (e != ev.end() && e->is_string() && is_event_word(e->get<std::string>())) event = *e;
  }
  return json{{"id", member("id")},
              {"kind", kind.is_string() ? kind : json("")},
              {"level", "info"},
              {"title", title},
              {"body", "Unlock Zuzu for the details."},
              {"at", member("at")},
              {"event", event},
              {"redacted", true}};
}

void start_alert_poller(Core& core) {
  const std::uint64_t generation = core.poller_generation.fetch_add(1) + 1;
  core.clock.wake_all();  // a superseded poller in a long wait ends now
  (void)core.start_thread([generation](const std::shared_ptr<Core>& self, Clock::Sleeper& sleeper) {
    Poller(*self, generation).run(sleeper);
  });
}

void restart_alert_poller(Core& core) {
  const bool has_token = core.lock_state.inspect([](const LockState& s) { return s.token.has_value(); });
  if (has_token) start_alert_poller(core);
}

}  // namespace zuzu
