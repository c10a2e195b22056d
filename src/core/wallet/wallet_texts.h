#pragma once
// What the two money-moving wallet actions show in their confirmation dialogs, and the checks a
// withdrawal passes before anything is shown or sent.
#include <expected>
#include <optional>
#include <string>

#include "core/base/json.h"

namespace zuzu {

// The confirmation text of a withdrawal body, or the first check it fails, in the order chain,
// address, amount: "pick a chain", "bad address", "enter an amount".
[[nodiscard]] std::expected<std::string, std::string> withdrawal_text(const json& body);

// The confirmation text kept for a bridge quote answer; nothing unless the answer names its
// draft and both chains as texts.
struct BridgeDraft {
  std::string id;
  std::string text;
};
[[nodiscard]] std::optional<BridgeDraft> bridge_draft(const json& answer);

}  // namespace zuzu
