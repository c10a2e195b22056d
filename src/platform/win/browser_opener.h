#pragma once
// Opens a link in the user's default browser through the Windows shell program.
#include <string>

#include "core/base/platform.h"

namespace zuzu::win {

class ExplorerOpener final : public BrowserOpener {
 public:
  // `program`: the full path of the program started with the link; empty for the system's
  // explorer.exe. Tests pass a stand-in that records what it was given.
  explicit ExplorerOpener(std::wstring program = {});

  [[nodiscard]] std::expected<void, std::string> open(const std::string& url) override;

  // The command line the program is started with, or the reason the link is refused.
  [[nodiscard]] std::expected<std::wstring, std::string> command_line(const std::string& url) const;

 private:
  std::wstring program_;
};

}  // namespace zuzu::win
