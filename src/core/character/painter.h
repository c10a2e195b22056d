#pragma once
// Between her tick and a surface: a picture only when what shows changed. Most ticks show the
// frame already there, and a surface that repaints for nothing costs CPU all day.
#include <optional>

#include "core/base/image.h"
#include "core/character/animator.h"

namespace zuzu::character {

struct Picture {
  // Null when only the shift changed: the surface moves the picture it has.
  const Image* image = nullptr;
  int dy = 0;  // device pixels
};

class Painter {
 public:
  // What to present after a tick: nothing when the frame, the outfit, the scale and the shift
  // are as last time. A scale outside 1..kMaxScale paints nothing.
  [[nodiscard]] std::optional<Picture> update(const Shown& shown, const Outfit& outfit, int scale);

  // The next update paints again (a surface that lost its picture).
  void forget() { painted_.reset(); }

 private:
  struct Key {
    Frame frame;
    Outfit outfit;
    int scale = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  std::optional<Key> painted_;
  int dy_ = 0;
  Image image_;
};

}  // namespace zuzu::character
