#pragma once
// Her pose for each 180 ms tick: the face, legs and arms of the mood (or of sleep) and the
// vertical bob, as the page's pose table gives them.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/character/sprite.h"

namespace zuzu::character {

enum class Mood : std::uint8_t { idle, talk, happy, hype, alert, sad, rekt };
inline constexpr std::string_view kMoodNames[] = {"idle", "talk", "happy", "hype",
                                                  "alert", "sad", "rekt"};
template <>
struct NameTable<Mood> {
  static constexpr std::span<const std::string_view> names{kMoodNames};
};

struct Pose {
  Face face{};
  Legs legs{};
  Arms arms{};
  int dy = 0;  // vertical shift in canvas pixels, down positive

  friend bool operator==(const Pose&, const Pose&) = default;
};

// The pose for tick t in mood m; `sleeping` (paused, or locked with a secret set) wins over every
// mood. The idle walk's legs here are what the table gives: whether she really walks, and so
// keeps them, is the walk's decision.
[[nodiscard]] Pose pose(std::uint64_t t, Mood m, bool sleeping);

}  // namespace zuzu::character
