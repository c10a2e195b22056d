// Her hit shapes against the page's own (golden/hits.json: none, each item alone, two full
// outfits), rectangle by rectangle.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/character/hit_shapes.h"

namespace zuzu::character {
namespace {

TEST(HitShapes, AreThePagesForEveryOutfit) {
  std::ifstream in(std::string(ZUZU_GOLDEN_DIR) + "/hits.json");
  const json cases = json::parse(in, nullptr, false);
  ASSERT_TRUE(cases.is_array() && !cases.empty()) << "golden/hits.json";
  for (const json& c : cases) {
    Outfit outfit;
    for (const auto& [slot, item] : c["outfit"].items()) outfit[slot] = item.get<std::string>();
    std::vector<std::array<double, 4>> ours;
    for (const Rect& r : hit_shapes(outfit)) ours.push_back({r.x, r.y, r.w, r.h});
    EXPECT_EQ(ours, (c["shapes"].get<std::vector<std::array<double, 4>>>()))
        << "outfit " << c["outfit"].dump();
  }
}

}  // namespace
}  // namespace zuzu::character
