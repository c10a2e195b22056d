#pragma once
// The page's messages to the core: each read with bounded size and depth, its secret arguments
// wiped whatever becomes of it, and run as a command; UI commands one at a time.
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/gtk/page_host.h"

namespace zuzu {
struct Core;
}

namespace zuzu::gtk {

class PageMessages {
 public:
  explicit PageMessages(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  // UI thread.
  void handle(std::string_view text, PageOptions::Reply reply);

 private:
  std::shared_ptr<Core> core_;
  // A UI command may spin a nested main loop (the clipboard read does); calls arriving meanwhile
  // wait here so UI commands still run one at a time, in arrival order.
  bool dispatching_ = false;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace zuzu::gtk
