#pragma once
// The character in her plainest pose (neutral face, arms down, standing, no outfit), drawn as an
// RGBA image for the tray and the application icons.
#include <cstdint>
#include <vector>

#include "core/base/image.h"
#include "core/character/sprite.h"

namespace zuzu {

inline constexpr int kSpriteColumns = character::kColumns;
inline constexpr int kSpriteRows = character::kRows;

// The 16 × 24 cells, row by row: 0 for an empty cell, else 0xRRGGBB | 0xFF000000.
[[nodiscard]] std::vector<std::uint32_t> standing_sprite_cells();

// The sprite in a width × height image, each cell a square of the largest whole size that fits,
// centred; empty cells fully transparent.
[[nodiscard]] Image sprite_image(int width, int height);

// 48 × 48: cells of 2 × 2 px, the 32 × 48 drawing centred with 8 px left and right.
[[nodiscard]] Image tray_icon_image();

}  // namespace zuzu
