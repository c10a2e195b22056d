#pragma once
// Start at login: the XDG autostart entry in the user's configuration folder.
#include <string>

#include "core/base/platform.h"

namespace zuzu::gtk {

class XdgLoginStart final : public LoginStart {
 public:
  // $XDG_CONFIG_HOME/autostart (~/.config/autostart without it).
  XdgLoginStart();
  [[nodiscard]] bool enabled() override;
  [[nodiscard]] std::expected<void, std::string> set_enabled(bool on) override;

  [[nodiscard]] const std::string& entry_path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

// The program to start: this process's own binary by its absolute path.
[[nodiscard]] std::string running_program();

}  // namespace zuzu::gtk
