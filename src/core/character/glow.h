#pragma once
// Her outline and glow: the picture of her whole box, the frame placed in it over a chain of
// shadows, each cast by the frame and the shadows before it (a light 1 px outline all round, a
// dark rim, a soft halo). The halo reaches past the frame's edges, hence the box: the frame sits
// at (kFrameLeft, kFrameTop) inside it, as the page lays her canvas in her box.
#include <cstdint>
#include <expected>
#include <string>

#include "core/base/image.h"
#include "core/character/frame.h"

namespace zuzu::character {

inline constexpr int kBoxWidth = 84;
inline constexpr int kBoxHeight = 128;
inline constexpr int kFrameLeft = 2;
inline constexpr int kFrameTop = 4;

// A colour with its opacity, not premultiplied; alpha 0 casts nothing.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0;
  double alpha = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct GlowLook {
  Rgba outline;  // 1 px each way
  Rgba rim;      // a hair's width, just under the outline
  Rgba halo;
  int radius = 0;  // of the halo, in box pixels
  friend bool operator==(const GlowLook&, const GlowLook&) = default;
};

enum class Scheme : std::uint8_t { dark, light };
// "auto" glows as "on" until something can read the background under her.
enum class GlowMode : std::uint8_t { on, off };

// The look the desktop's scheme, the pointer over her and the user's glow mode give.
[[nodiscard]] const GlowLook& glow_look(Scheme scheme, bool hover, GlowMode mode);

// Her box at `scale` device pixels per box pixel, `frame` (drawn at scale 1, and drawn here
// `scale` times as large, each pixel a square as render draws it) placed in it over the look's
// shadows; not premultiplied, as every Image. The outline moves by `scale` device pixels, the
// halo's blur is in device pixels, smooth at any scale. Fails for a scale outside 1..kMaxScale
// or a frame of another size.
[[nodiscard]] std::expected<Image, std::string> glow_picture(const Image& frame,
                                                             const GlowLook& look, int scale = 1);

}  // namespace zuzu::character
