#pragma once
// The alert stream: server-sent events on GET /api/desktop/alerts. Alerts are kept so that a
// reconnecting desktop gets the ones after its cursor; pushes reach every open stream at once.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "router.h"

namespace zuzu::dev {

class AlertHub {
 public:
  explicit AlertHub(bool demo);
  ~AlertHub();
  AlertHub(const AlertHub&) = delete;
  AlertHub& operator=(const AlertHub&) = delete;

  void add_routes(Router& router);

  std::size_t push_alert(const json& alert);
  std::size_t push_raw(std::string bytes);
  // Sent and stored once `delay` has passed (a fill some seconds after a confirmed trade).
  void push_later(json alert, std::chrono::milliseconds delay);
  // Ends every open stream: cleanly (the closing chunk), or with abort cut off mid-answer the way a
  // proxy or a reset does.
  std::size_t close_all(bool abort = false);
  [[nodiscard]] std::size_t open_streams() const;
  [[nodiscard]] bool wait_for_streams(std::size_t count, std::chrono::milliseconds timeout) const;

  void reset();
  void shutdown();  // ends every stream and the demo timer for good

  // One open stream, shared with the HTTP response that writes it.
  struct Stream {
    std::deque<std::string> queue;  // writes not yet sent, each sent as its own write
    bool calls = true;              // the desktop wants "call" alerts
    bool closing = false;
    bool abort = false;
  };

 private:
  void open(Call& call);
  void run_timer();

  const bool demo_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<Stream>> streams_;
  std::vector<json> history_;
  std::vector<std::pair<std::int64_t, json>> later_;  // due time, alert
  bool stopping_ = false;
  std::thread timer_;
};

// Sample alerts of every kind the desktop announces; `n` picks one, cycling.
json sample_alert(std::size_t n);

}  // namespace zuzu::dev
