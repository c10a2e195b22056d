#pragma once
// The application's secret store in the Windows Credential Manager: one generic credential per
// entry, its blob the entry's UTF-8 text.
#include <cstddef>
#include <string>

#include "core/base/platform.h"

namespace zuzu::win {

// The most a generic credential's blob holds on Windows (CRED_MAX_CREDENTIAL_BLOB_SIZE).
inline constexpr std::size_t kMaxCredentialBytes = 5 * 512;

class CredentialManagerStore final : public CredentialStore {
 public:
  // `service`: the application identifier all entries live under; tests pass their own so they
  // never touch the program's.
  explicit CredentialManagerStore(std::string service = "trade.korvalle.zuzu");

  [[nodiscard]] StoreRead read(std::string_view entry) override;
  [[nodiscard]] std::expected<void, std::string> write(std::string_view entry,
                                                       std::string_view text) override;
  void remove(std::string_view entry) override;

  // The credential's target name: the service and the entry, "trade.korvalle.zuzu/vault".
  [[nodiscard]] std::wstring target(std::string_view entry) const;

 private:
  std::string service_;
};

}  // namespace zuzu::win
