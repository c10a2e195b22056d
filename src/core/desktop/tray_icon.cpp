/*
 * Paints the sprite by whole-number scaling: sprite_image picks a cell size, centres the drawing
 * and fills a square of pixels for each cell that is not empty.
 */
#include "core/desktop/tray_icon.h"

#include <algorithm>

#include "core/character/sprite.h"

namespace zuzu {

std::vector<std::uint32_t> standing_sprite_cells() {
  using namespace character;
  const Grid grid = compose(Face::neutral, Legs::stand, Arms::down, {});
  return {grid.cells.begin(), grid.cells.end()};
}

Image sprite_image(int width, int height) {
  Image image;
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  // Filling with zeros makes every pixel transparent, so empty cells and margins need no further
  // work. Negative sizes have already become 0, giving an empty buffer.
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
  // For 100 × 100 this is min(100 / 16, 100 / 24) = 4, a drawing of 64 × 96 with 18 px left and 2
  // px above. Anything smaller than 16 × 24 gives 0 and stays blank.
  const int cell = std::min(image.width / kSpriteColumns, image.height / kSpriteRows);
  if (cell <= 0) return image;
  const int left = (image.width - cell * kSpriteColumns) / 2;
  const int top = (image.height - cell * kSpriteRows) / 2;
  const auto cells = standing_sprite_cells();
  for (int cy = 0; cy < kSpriteRows; ++cy) {
    for (int cx = 0; cx < kSpriteColumns; ++cx) {
      const std::uint32_t c = cells[cy * kSpriteColumns + cx];
      if (!c) continue;
      for (int py = 0; py < cell; ++py) {
        for (int px = 0; px < cell; ++px) {
          // Pixel index times 4 bytes; the cast comes first so the product is computed in size_t
          // rather than int.
          const std::size_t at =
              (static_cast<std::size_t>(top + cy * cell + py) * image.width + left + cx * cell + px) * 4;
          // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; each cast keeps only
          // the low byte.
          image.rgba[at + 0] = static_cast<std::uint8_t>(c >> 16);
          image.rgba[at + 1] = static_cast<std::uint8_t>(c >> 8);
          image.rgba[at + 2] = static_cast<std::uint8_t>(c);
          image.rgba[at + 3] = 0xFF;
        }
      }
    }
  }
  return image;
}

Image tray_icon_image() { return sprite_image(48, 48); }

}  // namespace zuzu
