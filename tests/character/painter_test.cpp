// A picture goes to the surface only when what shows changed, and it is her box with its glow.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "core/character/painter.h"

namespace zuzu::character {
namespace {

Image expected_picture(const Frame& frame, const Outfit& outfit, const GlowLook& look, int scale) {
  return *glow_picture(*render(frame, outfit), look, scale);
}

TEST(Painter, PaintsOnlyWhatChanged) {
  const Frame standing{Face::neutral, Legs::stand, Arms::down};
  const Frame blinking{Face::blink, Legs::stand, Arms::down};
  const GlowLook& calm = glow_look(Scheme::dark, false, GlowMode::on);
  const GlowLook& hover = glow_look(Scheme::dark, true, GlowMode::on);
  enum Want { none, shift_only, image };
  struct Step {
    Shown shown;
    Outfit outfit;
    const GlowLook* look;
    int scale;
    Want want;
    int dy;
  };
  const Step steps[] = {
      {{standing, 0}, {}, &calm, 1, image, 0},
      {{standing, 0}, {}, &calm, 1, none, 0},
      {{standing, 1}, {}, &calm, 1, shift_only, 1},  // the bob moves the picture, no repaint
      {{standing, 1}, {}, &calm, 2, image, 2},       // a new scale: the picture and its shift
      {{blinking, 1}, {}, &calm, 2, image, 2},
      {{blinking, 1}, {}, &hover, 2, image, 2},  // the pointer came over her
      {{blinking, 1}, {}, &hover, 2, none, 2},
      {{blinking, 1}, {}, &calm, 2, image, 2},  // and left: the picture kept from before
      {{blinking, 1}, {{"hat", "cap"}}, &calm, 2, image, 2},
      {{blinking, 1}, {{"hat", "cap"}}, &calm, 2, none, 2},
      {{blinking, 1}, {{"hat", "cap"}}, &calm, 0, none, 2},  // a refused scale paints nothing
      {{{Face::blink, Legs::stand, Arms::down, true}, 1}, {{"hat", "cap"}}, &calm, 2, image, 2},
      {{standing, 0}, {}, &calm, 1, image, 0},  // back to the first picture, kept
  };
  Painter painter;
  int i = 0;
  for (const Step& s : steps) {
    const auto picture = painter.update(s.shown, s.outfit, *s.look, s.scale);
    SCOPED_TRACE(i++);
    ASSERT_EQ(picture.has_value(), s.want != none);
    if (!picture) continue;
    EXPECT_EQ(picture->dy, s.dy);
    ASSERT_EQ(picture->image != nullptr, s.want == image);
    if (picture->image) {
      EXPECT_EQ(picture->image->width, kBoxWidth * s.scale);
      EXPECT_EQ(*picture->image, expected_picture(s.shown.frame, s.outfit, *s.look, s.scale));
    }
  }
}

// The idle walk comes back to the same few pictures; more of them than are kept, or larger ones
// than the budget holds, still each show as they should.
TEST(Painter, ShowsTheRightPictureWhateverItKept) {
  std::vector<Frame> frames;
  for (const Face face : {Face::neutral, Face::blink, Face::happy}) {
    for (const Legs legs : {Legs::stand, Legs::walkA, Legs::walkB}) {
      frames.push_back({face, legs, Arms::down, false});
    }
  }
  ASSERT_GT(frames.size(), Painter::kKept);
  const GlowLook& look = glow_look(Scheme::light, false, GlowMode::on);
  for (const int scale : {1, kMaxScale}) {
    SCOPED_TRACE(scale);
    // at the largest scale the budget keeps one picture: three frames go round it
    const std::span<const Frame> shown(frames.data(), scale == 1 ? frames.size() : 3);
    Painter painter;
    for (int round = 0; round < 2; ++round) {
      for (const Frame& frame : shown) {
        const auto picture = painter.update({frame, 0}, {}, look, scale);
        ASSERT_TRUE(picture && picture->image);
        EXPECT_EQ(*picture->image, expected_picture(frame, {}, look, scale));
      }
    }
  }
}

TEST(Painter, ForgetPresentsThePictureAgain) {
  const Frame standing{Face::neutral, Legs::stand, Arms::down};
  const GlowLook& look = glow_look(Scheme::dark, false, GlowMode::off);
  Painter painter;
  ASSERT_TRUE(painter.update({standing, 1}, {}, look, 1));
  painter.forget();
  const auto again = painter.update({standing, 1}, {}, look, 1);
  ASSERT_TRUE(again && again->image);
  EXPECT_EQ(again->dy, 1);
  EXPECT_EQ(*again->image, expected_picture(standing, {}, look, 1));
}

}  // namespace
}  // namespace zuzu::character
