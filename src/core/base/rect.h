#pragma once

namespace zuzu {

// A rectangle in desktop pixels: left, top, width, height.
struct Rect {
  double x = 0, y = 0, w = 0, h = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace zuzu
