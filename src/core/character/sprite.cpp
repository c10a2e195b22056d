#include "core/character/sprite.h"

namespace zuzu::character {
namespace {

void paint(Grid& grid, const Layer& layer) {
  for (std::size_t i = 0; i < layer.rows.size(); ++i) {
    const int y = layer.row + static_cast<int>(i);
    if (y < 0 || y >= kRows) continue;
    const std::string_view row = layer.rows[i];
    for (int x = 0; x < kColumns && x < static_cast<int>(row.size()); ++x) {
      const auto letter = static_cast<unsigned char>(row[x]);
      if (letter < data::kPalette.size() && data::kPalette[letter] != 0) {
        grid.at(x, y) = data::kPalette[letter];
      }
    }
  }
}

}  // namespace

const OutfitItem* worn_item(const Outfit& outfit, Slot slot) {
  const auto found = outfit.find(name_of(slot));
  if (found == outfit.end() || found->second.empty()) return nullptr;
  for (const OutfitItem& item : data::kItems) {
    if (item.slot == slot && item.name == found->second) return &item;
  }
  return nullptr;
}

Grid compose(Face face, Legs legs, Arms arms, const Outfit& outfit) {
  Grid grid;
  paint(grid, data::kBody);
  paint(grid, data::kFaces[static_cast<std::size_t>(face)]);
  for (const Cell cell : data::kArms[static_cast<std::size_t>(arms)]) {
    grid.at(cell.x, cell.y) = data::kPalette['k'];
  }
  paint(grid, data::kLegs[static_cast<std::size_t>(legs)]);
  for (const Slot slot : data::kDrawOrder) {
    if (const OutfitItem* item = worn_item(outfit, slot)) paint(grid, item->layer);
  }
  return grid;
}

}  // namespace zuzu::character
