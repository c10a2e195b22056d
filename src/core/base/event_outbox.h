#pragma once
// The core's events on their way to the page. The shell tells the page once, when the first
// event arrives in an empty outbox, and the page takes every waiting event in one answer. A
// call from the shell into the page for each event costs the web engine's UI side a few hundred
// bytes that it never gives back, and alerts can come several a second for days; a fixed poke
// and the page's own message cost nothing that stays.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace zuzu {

class EventOutbox {
 public:
  // Far above any real backlog (a reconnect replays a few minutes of alerts); past it the oldest
  // event goes, so a page that has stopped taking cannot grow the outbox without end.
  static constexpr std::size_t kCapacity = 2000;

  explicit EventOutbox(std::size_t capacity = kCapacity) : capacity_(capacity) {}

  // Adds one event: its name and its payload as JSON text. True when the outbox was empty,
  // i.e. the page has not been told yet.
  bool add(std::string_view name, std::string_view payload_json);

  // Every waiting event, oldest first, as one JSON array of [name, payload] pairs; the outbox is
  // empty afterwards.
  [[nodiscard]] std::string take();

  [[nodiscard]] std::size_t size() const { return items_.size(); }

 private:
  std::deque<std::string> items_;
  std::size_t capacity_;
};

}  // namespace zuzu
