// The core's frames against the page's own drawing, pixel for pixel: every frame listed in
// golden/frames.txt (drawn by web/scripts/golden-frames.mjs) is drawn here and compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/character/frame.h"
#include "core/desktop/tray_icon.h"
#include "golden_png.h"

namespace zuzu::character {
namespace {

const std::string kGolden = ZUZU_GOLDEN_DIR;

struct Golden {
  std::string line;  // as frames.txt gives it, for the failure message
  std::string sheet;
  int left = 0, top = 0;
  Frame frame;
  Outfit outfit;
  std::string name;
  std::string fault;
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.line; }

// Read before any test runs (the table's rows are its lines), so a fault in the file is kept
// for the test to report rather than thrown.
template <class E>
E name_or_note(std::string_view n, std::string& fault) {
  const auto value = named<E>(n);
  if (!value) fault += " unknown name " + std::string(n);
  return value.value_or(E{});
}

std::vector<Golden> read_index() {
  std::ifstream in(kGolden + "/frames.txt");
  std::vector<Golden> frames;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Golden g;
    g.line = line;
    std::string face, legs, arms, facing, padlock, outfit;
    words >> g.sheet >> g.left >> g.top >> face >> legs >> arms >> facing >> padlock >> outfit;
    g.frame = {name_or_note<Face>(face, g.fault), name_or_note<Legs>(legs, g.fault),
               name_or_note<Arms>(arms, g.fault), facing == "right", padlock == "padlock"};
    if (outfit != "-") {
      std::istringstream pairs(outfit);
      for (std::string pair; std::getline(pairs, pair, ',');) {
        g.outfit[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
      }
    }
    std::string name = line.substr(0, line.find('.')) + "_" + std::to_string(frames.size());
    for (const auto& part : {face, legs, arms, facing, padlock, outfit}) {
      if (part != "-") name += "_" + part;
    }
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    g.name = name;
    frames.push_back(std::move(g));
  }
  return frames;
}

const Image& sheet(const std::string& name) {
  static std::map<std::string, Image> sheets;
  auto found = sheets.find(name);
  if (found == sheets.end()) {
    auto image = testing::read_png(kGolden + "/" + name);
    found = sheets.emplace(name, image ? std::move(*image) : Image{}).first;
    if (!image) ADD_FAILURE() << image.error();
  }
  return found->second;
}

// The golden frame's pixel (x, y) as RGBA bytes packed into one number.
std::uint32_t golden_pixel(const Golden& g, int x, int y) {
  const Image& s = sheet(g.sheet);
  if (g.left + x >= s.width || g.top + y >= s.height) return 0xDEADBEEFu;  // off the sheet
  const std::uint8_t* p = &s.rgba[(static_cast<std::size_t>(g.top + y) * s.width + g.left + x) * 4];
  return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

std::string rgba(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%08x", v);
  return buf;
}

class GoldenFrame : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenFrame, MatchesThePagesDrawing) {
  const Golden& g = GetParam();
  ASSERT_EQ(g.fault, "") << g.line;
  const auto image = render(g.frame, g.outfit);
  ASSERT_TRUE(image) << image.error();
  ASSERT_EQ(image->width, kCanvasWidth);
  ASSERT_EQ(image->height, kCanvasHeight);
  int wrong = 0;
  for (int y = 0; y < kCanvasHeight; ++y) {
    for (int x = 0; x < kCanvasWidth; ++x) {
      const std::uint8_t* p = &image->rgba[(static_cast<std::size_t>(y) * kCanvasWidth + x) * 4];
      const std::uint32_t ours = std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
      const std::uint32_t page = golden_pixel(g, x, y);
      if (ours != page && wrong++ < 5) {
        ADD_FAILURE() << g.line << ": pixel " << x << "," << y << " is " << rgba(ours)
                      << ", the page drew " << rgba(page);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << g.line;
}

INSTANTIATE_TEST_SUITE_P(Page, GoldenFrame, ::testing::ValuesIn(read_index()),
                         [](const auto& info) { return info.param.name; });

// A face, legs, arms or item added to the data without regenerating the golden frames fails here.
TEST(GoldenFrames, CoverEveryFaceLegsArmsFacingAndItem) {
  std::set<std::tuple<Face, Legs, Arms, bool>> poses;
  std::set<std::pair<std::string, bool>> items;
  for (const Golden& g : read_index()) {
    if (g.outfit.empty() && !g.frame.padlock) {
      poses.emplace(g.frame.face, g.frame.legs, g.frame.arms, g.frame.mirrored);
    }
    if (g.outfit.size() == 1) items.emplace(g.outfit.begin()->second, g.frame.mirrored);
  }
  EXPECT_EQ(poses.size(), count_of<Face>() * count_of<Legs>() * count_of<Arms>() * 2);
  for (const OutfitItem& item : data::kItems) {
    for (const bool mirrored : {false, true}) {
      EXPECT_TRUE(items.contains({std::string(item.name), mirrored})) << item.name << mirrored;
    }
  }
}

// The tray icon reads the same tables: its cells are the page's standing frame, cell for cell.
TEST(GoldenFrames, TrayIconCellsAreThePagesStandingFrame) {
  const auto frames = read_index();
  const auto standing = std::find_if(frames.begin(), frames.end(), [](const Golden& g) {
    return g.frame == Frame{Face::neutral, Legs::stand, Arms::down, false, false} && g.outfit.empty();
  });
  ASSERT_NE(standing, frames.end());
  const auto cells = standing_sprite_cells();
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const std::uint32_t page = golden_pixel(*standing, x * kCell + kCell / 2, y * kCell + kCell / 2);
      const std::uint32_t cell = cells[y * kColumns + x];
      const std::uint32_t as_rgba = cell == 0 ? 0 : (cell & 0xFFFFFFu) << 8 | 0xFF;
      EXPECT_EQ(as_rgba, page) << "cell " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zuzu::character
