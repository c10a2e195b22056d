#pragma once
// Step-up approval: the wallet key's public half as the service knows it, and wallet_open, which
// proves this desktop holds the key by signing the service's challenge.
#include <optional>
#include <string>

#include "core/base/dispatch.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

// Base64 of the wallet key's public half (44 characters); nothing unless the data key is 32 bytes.
[[nodiscard]] std::optional<std::string> wallet_pubkey(const SecretBuffer& data_key);

Result cmd_wallet_open(Core& core, const Args& args);

}  // namespace zuzu
