#pragma once
// The window's own geometry as the page sets and reads it, and its click-through outline.
#include <optional>
#include <vector>

#include "core/base/dispatch.h"
#include "core/base/platform.h"

namespace zuzu {

inline constexpr std::size_t kMaxHitShapes = 64;
inline constexpr double kMinSide = 20;
inline constexpr double kMaxSide = 4000;

// `place`'s check: finite numbers and both sides within 20..4000 logical pixels.
[[nodiscard]] bool placeable(const Rect& r);

// `set_hit`'s list: every element a list of exactly four numbers (null counts as a number that
// is not finite, since that is what the page's JSON makes of NaN and Infinity), or the decoder's
// text. Keeps, in order, at most 64 finite rectangles with positive sides.
[[nodiscard]] std::expected<std::vector<Rect>, std::string> decode_hit_shapes(const json& rects);

// For platforms that must poll the pointer instead of shaping the window: whether the window
// should take the pointer at `pointer`, given in its own logical pixels (nullopt: unknown).
// Left and top edges are inside, right and bottom edges outside.
[[nodiscard]] bool window_takes_pointer(const std::optional<std::vector<Rect>>& shapes,
                                        const std::optional<std::pair<double, double>>& pointer);

Result cmd_win_pos(Core& core, const Args& args);
Result cmd_place(Core& core, const Args& args);
Result cmd_set_hit(Core& core, const Args& args);

}  // namespace zuzu
