/*
 * Keeps events as ready-made JSON text: each is encoded as it is added, and taking them joins the
 * stored strings and empties the queue.
 */
#include "core/base/event_outbox.h"

#include "core/base/json.h"

namespace zuzu {

bool EventOutbox::add(std::string_view name, std::string_view payload_json) {
  const bool was_empty = items_.empty();
  std::string item = "[";
  item += json(name).dump(-1, ' ', false, json::error_handler_t::replace);
  item += ',';
  // Inserted unparsed, so it must already be valid JSON or the whole batch becomes unreadable.
  item += payload_json;
  item += ']';
  items_.push_back(std::move(item));
  while (items_.size() > capacity_) items_.pop_front();
  return was_empty;
}

std::string EventOutbox::take() {
  std::size_t length = 2;
  for (const auto& item : items_) length += item.size() + 1;
  std::string batch;
  batch.reserve(length);
  batch += '[';
  for (const auto& item : items_) {
    if (batch.size() > 1) batch += ',';
    batch += item;
  }
  batch += ']';
  items_.clear();
  return batch;
}

}  // namespace zuzu
