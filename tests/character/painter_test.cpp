// A picture goes to the surface only when what shows changed.
#include <gtest/gtest.h>

#include "core/character/painter.h"

namespace zuzu::character {
namespace {

TEST(Painter, PaintsOnlyWhatChanged) {
  const Frame standing{Face::neutral, Legs::stand, Arms::down};
  const Frame blinking{Face::blink, Legs::stand, Arms::down};
  enum Want { none, shift_only, image };
  struct Step {
    Shown shown;
    Outfit outfit;
    int scale;
    Want want;
    int dy;
  };
  const Step steps[] = {
      {{standing, 0}, {}, 1, image, 0},
      {{standing, 0}, {}, 1, none, 0},
      {{standing, 1}, {}, 1, shift_only, 1},  // the bob moves the picture, no repaint
      {{standing, 1}, {}, 2, image, 2},       // a new scale: the picture and its shift
      {{blinking, 1}, {}, 2, image, 2},
      {{blinking, 1}, {{"hat", "cap"}}, 2, image, 2},
      {{blinking, 1}, {{"hat", "cap"}}, 2, none, 2},
      {{blinking, 1}, {{"hat", "cap"}}, 0, none, 2},  // a refused scale paints nothing
      {{{Face::blink, Legs::stand, Arms::down, true}, 1}, {{"hat", "cap"}}, 2, image, 2},
  };
  Painter painter;
  int i = 0;
  for (const Step& s : steps) {
    const auto picture = painter.update(s.shown, s.outfit, s.scale);
    SCOPED_TRACE(i++);
    ASSERT_EQ(picture.has_value(), s.want != none);
    if (!picture) continue;
    EXPECT_EQ(picture->dy, s.dy);
    ASSERT_EQ(picture->image != nullptr, s.want == image);
    if (picture->image) {
      EXPECT_EQ(*picture->image, *render(s.shown.frame, s.outfit, s.scale));
    }
  }
}

}  // namespace
}  // namespace zuzu::character
