#pragma once
// The shapes of the sprite tables. The tables themselves are generated from data/sprite.json into
// core/character/sprite_data.h, which also gives these enums their names: the names are the
// data's, so a face or an item added there needs no second edit here.
#include <cstdint>
#include <span>
#include <string_view>

namespace zuzu::character {

enum class Face : std::uint8_t;
enum class Legs : std::uint8_t;
enum class Arms : std::uint8_t;
enum class Slot : std::uint8_t;

// A cell's colour as 0xAARRGGBB; 0 is an empty cell. Sprite colours are always opaque.
using Argb = std::uint32_t;

// Rows of `columns` letters placed with the first at grid row `row`.
struct Layer {
  int row = 0;
  std::span<const std::string_view> rows;
};

struct Cell {
  int x = 0, y = 0;
};

struct OutfitItem {
  Slot slot;
  std::string_view name;
  std::string_view label;
  Layer layer;
};

struct HitPose {
  Face face;
  Legs legs;
  Arms arms;
};

// A rectangle in canvas pixels, where a grid cell is kCell pixels wide (the frame at scale 1).
struct PaintedRect {
  int x = 0, y = 0, w = 0, h = 0;
  Argb colour = 0;
};

}  // namespace zuzu::character
