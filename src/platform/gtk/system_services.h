#pragma once
// The small POSIX services of the Linux shell: the browser opener and the host name.
#include "core/base/platform.h"

namespace zuzu::gtk {

class XdgBrowserOpener final : public BrowserOpener {
 public:
  // Starts `xdg-open URL` without a shell and without waiting for it.
  [[nodiscard]] std::expected<void, std::string> open(const std::string& url) override;
};

class SystemHostInfo final : public HostInfo {
 public:
  [[nodiscard]] std::string host_name() override;
  [[nodiscard]] std::string platform_word() override { return "linux"; }
};

}  // namespace zuzu::gtk
