#pragma once
// The Windows clipboard's Unicode text.
#include "core/base/platform.h"

namespace zuzu::win {

class WindowsClipboard final : public Clipboard {
 public:
  [[nodiscard]] std::optional<SecretBuffer> read_text() override;
};

}  // namespace zuzu::win
