#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/base/dispatch.h"

namespace zuzu {

// The explorer page of a transaction, when the chain is known and the hash fits its rule.
[[nodiscard]] std::optional<std::string> explorer_link(std::string_view chain,
                                                       std::string_view hash);

// Opens a transaction's explorer page in the default browser, only while the vault is open.
Result cmd_open_tx(Core& core, const Args& args);

}  // namespace zuzu
