#pragma once
// The first check on every message that reaches the core from outside (the page's bridge, the
// headless driver's input lines): its size and its nesting are bounded before anything else
// looks at it, because serialising, copying or comparing a JSON value recurses once per level.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace zuzu {

// Far above any real call (a chat of twelve turns is a few tens of KiB), far below what keeps a
// thread busy for long.
inline constexpr std::size_t kMaxMessageBytes = 1024 * 1024;
// The page's real calls stay within a handful of levels (`set_hit`'s rectangles are four down
// from the message object); 64 leaves ample room.
inline constexpr std::size_t kMaxMessageDepth = 64;

inline constexpr std::string_view kMessageTooLarge = "message too large";
inline constexpr std::string_view kMessageTooDeep = "message nested too deeply";
inline constexpr std::string_view kBadMessage = "bad message";

// Parses one message. A message over the size bound is refused before it is read; a message
// nested deeper than the bound is refused as soon as the parser reaches that depth, so no value
// deeper than the bound is ever built.
[[nodiscard]] std::expected<json, std::string> parse_page_message(std::string_view text);

}  // namespace zuzu
