#include "core/character/hit_shapes.h"

#include <algorithm>
#include <array>

namespace zuzu::character {

std::vector<Rect> hit_shapes(const Outfit& outfit) {
  constexpr int kBand = 4;
  std::array<Grid, data::kHitPoses.size()> frames;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const HitPose& p = data::kHitPoses[i];
    frames[i] = compose(p.face, p.legs, p.arms, outfit);
  }
  std::vector<Rect> shapes;
  for (int top = 0; top < kRows; top += kBand) {
    int a = kColumns, b = -1;
    for (const Grid& g : frames) {
      for (int y = top; y < std::min(top + kBand, kRows); ++y) {
        for (int x = 0; x < kColumns; ++x) {
          if (g.at(x, y) == 0) continue;
          // she turns: a cell counts on both sides
          a = std::min({a, x, kColumns - 1 - x});
          b = std::max({b, x, kColumns - 1 - x});
        }
      }
    }
    if (b < 0) continue;
    shapes.push_back({double(a * kCell - 2), double(top * kCell - 4), double((b - a + 1) * kCell + 4),
                      double(kBand * kCell + 8)});
  }
  return shapes;
}

}  // namespace zuzu::character
