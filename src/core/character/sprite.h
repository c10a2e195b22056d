#pragma once
// The sprite: her tables (compiled in from data/sprite.json, the file the page imports too) and
// the composition of a frame into the 16 × 24 cell grid, cell for cell as the page composes it.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/character/sprite_data.h"

namespace zuzu::character {

using data::kCell;
using data::kColumns;
using data::kRows;

// A composed frame, row by row; a cell is 0 when empty.
struct Grid {
  std::array<Argb, kColumns * kRows> cells{};

  [[nodiscard]] Argb at(int x, int y) const { return cells[y * kColumns + x]; }
  Argb& at(int x, int y) { return cells[y * kColumns + x]; }
  friend bool operator==(const Grid&, const Grid&) = default;
};

// Slot name → item name, as the page stores it. An unknown slot, an empty name, an item that
// does not exist or one that belongs to another slot puts nothing on.
using Outfit = std::map<std::string, std::string, std::less<>>;

// The item worn in `slot`, or null.
[[nodiscard]] const OutfitItem* worn_item(const Outfit& outfit, Slot slot);

// Body, face, arms, legs, then the outfit in draw order (top, neck, eyes, hat): later layers
// cover earlier ones, and "." leaves the cell below as it was.
[[nodiscard]] Grid compose(Face face, Legs legs, Arms arms, const Outfit& outfit);

// ---- names, as the page and the data spell them ----

template <class E>
struct NameTable;
template <>
struct NameTable<Face> {
  static constexpr std::span<const std::string_view> names{data::kFaceNames};
};
template <>
struct NameTable<Legs> {
  static constexpr std::span<const std::string_view> names{data::kLegsNames};
};
template <>
struct NameTable<Arms> {
  static constexpr std::span<const std::string_view> names{data::kArmsNames};
};
template <>
struct NameTable<Slot> {
  static constexpr std::span<const std::string_view> names{data::kSlotNames};
};

template <class E>
[[nodiscard]] constexpr std::string_view name_of(E value) {
  return NameTable<E>::names[static_cast<std::size_t>(value)];
}

template <class E>
[[nodiscard]] constexpr std::optional<E> named(std::string_view name) {
  const auto names = NameTable<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// How many values E has.
template <class E>
[[nodiscard]] constexpr std::size_t count_of() {
  return NameTable<E>::names.size();
}

}  // namespace zuzu::character
