// Frames at a scale, and what an outfit puts on.
#include <gtest/gtest.h>

#include "core/character/frame.h"

namespace zuzu::character {
namespace {

TEST(Frame, ScaleOutsideOneToEightIsRefused) {
  const Frame plain{Face::neutral, Legs::stand, Arms::down};
  for (const int scale : {0, -1, kMaxScale + 1}) {
    const auto image = render(plain, {}, scale);
    ASSERT_FALSE(image) << scale;
    EXPECT_EQ(image.error(), "scale out of range");
  }
  const auto largest = render(plain, {}, kMaxScale);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->width, kCanvasWidth * kMaxScale);
  EXPECT_EQ(largest->height, kCanvasHeight * kMaxScale);
}

// Every device pixel of a scaled frame is the canvas pixel it covers: the padlock, drawn in
// canvas pixels rather than cells, scales with the cells, and a mirrored frame stays in place.
TEST(Frame, AScaledFrameIsTheCanvasFrameBlownUp) {
  const Outfit outfit{{"hat", "party"}, {"top", "suit"}};
  for (const Frame frame : {Frame{Face::sleep, Legs::stand, Arms::down, true, true},
                            Frame{Face::hype, Legs::walkA, Arms::up, false, false}}) {
    const auto one = render(frame, outfit, 1);
    ASSERT_TRUE(one);
    for (const int scale : {2, 3}) {
      const auto big = render(frame, outfit, scale);
      ASSERT_TRUE(big);
      ASSERT_EQ(big->width, one->width * scale);
      int wrong = 0;
      for (int y = 0; y < big->height; ++y) {
        for (int x = 0; x < big->width; ++x) {
          for (int ch = 0; ch < 4; ++ch) {
            const auto got = big->rgba[(static_cast<std::size_t>(y) * big->width + x) * 4 + ch];
            const auto want =
                one->rgba[(static_cast<std::size_t>(y / scale) * one->width + x / scale) * 4 + ch];
            wrong += got != want;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << "scale " << scale << (frame.padlock ? " with the padlock" : "");
    }
  }
}

TEST(Outfit, OnlyAnExistingItemInItsOwnSlotIsWorn) {
  struct Case {
    Outfit outfit;
    Slot slot;
    const char* want;  // item name, or null for nothing worn
  };
  const Case cases[] = {
      {{{"hat", "cap"}}, Slot::hat, "cap"},
      {{{"top", "cap"}}, Slot::top, nullptr},      // a hat under "top"
      {{{"hat", "sombrero"}}, Slot::hat, nullptr},  // no such item
      {{{"hat", ""}}, Slot::hat, nullptr},
      {{{"Hat", "cap"}}, Slot::hat, nullptr},  // slot names are exact
      {{{"eyes", "cap"}, {"hat", "tophat"}}, Slot::hat, "tophat"},
      {{}, Slot::neck, nullptr},
  };
  for (const Case& c : cases) {
    const OutfitItem* item = worn_item(c.outfit, c.slot);
    if (c.want) {
      ASSERT_NE(item, nullptr) << c.want;
      EXPECT_EQ(item->name, c.want);
      EXPECT_EQ(item->slot, c.slot);
    } else {
      EXPECT_EQ(item, nullptr) << name_of(c.slot) << " wears " << (item ? item->name : "");
    }
  }
}

}  // namespace
}  // namespace zuzu::character
