#include "core/character/frame.h"

#include <cstddef>

namespace zuzu::character {
namespace {

void fill(Image& image, int x, int y, int w, int h, Argb colour) {
  const auto r = static_cast<std::uint8_t>(colour >> 16);
  const auto g = static_cast<std::uint8_t>(colour >> 8);
  const auto b = static_cast<std::uint8_t>(colour);
  const auto a = static_cast<std::uint8_t>(colour >> 24);
  for (int py = y; py < y + h; ++py) {
    std::uint8_t* at = image.rgba.data() + (static_cast<std::size_t>(py) * image.width + x) * 4;
    for (int px = 0; px < w; ++px, at += 4) {
      at[0] = r;
      at[1] = g;
      at[2] = b;
      at[3] = a;
    }
  }
}

}  // namespace

std::expected<Image, std::string> render(const Grid& grid, bool mirrored, bool padlock, int scale) {
  if (scale < 1 || scale > kMaxScale) return std::unexpected(std::string("scale out of range"));
  Image image;
  image.width = kCanvasWidth * scale;
  image.height = kCanvasHeight * scale;
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
  const int side = kCell * scale;
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const Argb colour = grid.at(x, y);
      if (colour == 0) continue;
      fill(image, (mirrored ? kColumns - 1 - x : x) * side, y * side, side, side, colour);
    }
  }
  // In canvas pixels, not cells, and never mirrored: it hangs over the same corner either way.
  if (padlock) {
    for (const PaintedRect& r : data::kPadlock) {
      fill(image, r.x * scale, r.y * scale, r.w * scale, r.h * scale, r.colour);
    }
  }
  return image;
}

std::expected<Image, std::string> render(const Frame& frame, const Outfit& outfit, int scale) {
  return render(compose(frame.face, frame.legs, frame.arms, outfit), frame.mirrored,
                frame.padlock, scale);
}

}  // namespace zuzu::character
