#pragma once
// The credential entries in the desktop's Secret Service (gnome-keyring, KWallet) via libsecret.
#include "core/base/platform.h"

namespace zuzu::gtk {

class SecretStore final : public CredentialStore {
 public:
  [[nodiscard]] StoreRead read(std::string_view entry) override;
  [[nodiscard]] std::expected<void, std::string> write(std::string_view entry,
                                                       std::string_view text) override;
  void remove(std::string_view entry) override;
};

}  // namespace zuzu::gtk
