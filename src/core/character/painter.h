#pragma once
// Between her tick and a surface: a picture only when what shows changed. Most ticks show the
// frame already there, and a surface that repaints for nothing costs CPU all day.
#include <cstddef>
#include <list>
#include <optional>

#include "core/base/image.h"
#include "core/character/animator.h"
#include "core/character/glow.h"

namespace zuzu::character {

struct Picture {
  // Her whole box with its glow (glow_picture); null when only the shift changed: the surface
  // moves the picture it has. Valid until the next update.
  const Image* image = nullptr;
  int dy = 0;  // device pixels
};

class Painter {
 public:
  // What to present after a tick: nothing when the frame, the outfit, the look, the scale and
  // the shift are as last time. A scale outside 1..kMaxScale paints nothing.
  [[nodiscard]] std::optional<Picture> update(const Shown& shown, const Outfit& outfit,
                                              const GlowLook& look, int scale);

  // The next update presents its picture again (a surface that lost its picture).
  void forget() { shown_.reset(); }

  // Pictures kept for showing again: the idle walk's two steps each way, a blink and a hover
  // come back again and again, and a kept one costs a copy of nothing rather than a glow. At
  // most this many, and at most kKeptBytes of them (at least the one shown).
  static constexpr std::size_t kKept = 8;
  static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

 private:
  struct Key {
    Frame frame;
    Outfit outfit;
    GlowLook look;
    int scale = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Kept {
    Key key;
    Image image;
  };
  std::optional<Key> shown_;
  int dy_ = 0;
  std::list<Kept> kept_;  // most recently shown first; a list, so a picture never moves
};

}  // namespace zuzu::character
