#pragma once
#include <cstdint>
#include <vector>

namespace zuzu {

// An RGBA image, 8 bits per channel, rows top to bottom, not premultiplied.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace zuzu
