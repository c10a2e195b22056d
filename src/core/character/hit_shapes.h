#pragma once
// Where a press lands on her: the shapes that take the pointer, so that clicks beside her go
// through her window to what lies under it.
#include <vector>

#include "core/base/rect.h"
#include "core/character/sprite.h"

namespace zuzu::character {

// One rectangle per band of 4 grid rows, covering the filled cells of every hit pose (the data's
// hitPoses) in `outfit` and their mirror images, with 2 px of slack each side and 4 px above for
// the bob; in canvas pixels, the canvas's top-left corner at 0, 0. Bands with no cell are left out.
[[nodiscard]] std::vector<Rect> hit_shapes(const Outfit& outfit);

}  // namespace zuzu::character
