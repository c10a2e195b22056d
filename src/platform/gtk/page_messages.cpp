#include "platform/gtk/page_messages.h"

#include <string>
#include <utility>

#include "core/app/commands.h"
#include "core/base/args.h"
#include "core/base/page_message.h"

namespace zuzu::gtk {

void PageMessages::handle(std::string_view text, PageOptions::Reply reply) {
  // Size and depth are bounded before anything walks the value: one deep message would
  // otherwise overflow the stack of whatever serialises it.
  auto parsed = parse_page_message(text);
  if (!parsed) return reply(false, parsed.error());
  json& message = *parsed;
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    if (message.is_object() && message.contains("args")) wipe_secret_args(message["args"]);
    return reply(false, std::string(kBadMessage));
  }
  auto call = [core = core_, cmd = message["cmd"].get<std::string>(),
               args = message.contains("args") ? std::move(message["args"]) : json::object(),
               reply = std::move(reply)]() mutable {
    dispatch(*core, cmd, std::move(args), [reply = std::move(reply)](Result result) {
      if (result) {
        reply(true, *result);
      } else {
        reply(false, result.error());
      }
    });
  };
  if (dispatching_) {
    waiting_.push_back(std::move(call));
    return;
  }
  dispatching_ = true;
  call();
  while (!waiting_.empty()) {
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    next();
  }
  dispatching_ = false;
}

}  // namespace zuzu::gtk
