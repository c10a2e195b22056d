#pragma once
// A frame drawn as the page's canvas shows it: each cell a kCell × kCell square, mirrored when she
// faces right (the art faces left), the padlock over her while locked with a secret set; and the
// same picture at a whole multiple of that size for a scaled screen.
#include <expected>
#include <string>

#include "core/base/image.h"
#include "core/character/sprite.h"

namespace zuzu::character {

inline constexpr int kCanvasWidth = kColumns * kCell;
inline constexpr int kCanvasHeight = kRows * kCell;
// Past 8 the picture is larger than any screen's share a companion should take.
inline constexpr int kMaxScale = 8;

struct Frame {
  Face face{};
  Legs legs{};
  Arms arms{};
  bool mirrored = false;  // she faces right
  bool padlock = false;   // locked with a secret set

  friend bool operator==(const Frame&, const Frame&) = default;
};

// The frame at `scale` device pixels per canvas pixel: (kCanvasWidth × scale) by
// (kCanvasHeight × scale), empty cells fully transparent. Fails for a scale outside 1..kMaxScale.
[[nodiscard]] std::expected<Image, std::string> render(const Frame& frame, const Outfit& outfit,
                                                       int scale = 1);

// A composed grid drawn the same way.
[[nodiscard]] std::expected<Image, std::string> render(const Grid& grid, bool mirrored,
                                                       bool padlock, int scale = 1);

}  // namespace zuzu::character
