#pragma once
// Shared between the vault's source files; not part of its interface.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/base/platform.h"
#include "core/security/secret_buffer.h"

namespace zuzu::vault {

inline constexpr std::size_t kDataKeySize = 32;
inline constexpr std::string_view kBadToken = "bad token";
inline constexpr std::string_view kNeedVault = "set a PIN first";
inline constexpr std::string_view kDamaged = "vault damaged";

// An entry that holds a secret, moved into a zeroing buffer at once.
[[nodiscard]] std::optional<SecretBuffer> read_secret_entry(CredentialStore& store,
                                                            std::string_view entry);

}  // namespace zuzu::vault
