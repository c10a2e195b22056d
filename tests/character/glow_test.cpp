// Her outline and glow. The page's own drawing (golden/glow-page-*.png, drawn by paintGlow in
// Chromium, see web/scripts/golden-frames.mjs) accepted the core's glow once within a tolerance;
// the core's output for the same cases is kept as exact goldens (golden/glow-*.png) so any later
// change to the glow shows. After a deliberate change, rewrite them with
//   build/dev/test_character --gtest_also_run_disabled_tests --gtest_filter='*RewriteCoreGoldens'
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/character/glow.h"
#include "golden_png.h"

namespace zuzu::character {
namespace {

const std::string kGolden = ZUZU_GOLDEN_DIR;

// ---- one case from golden/glow.txt --------------------------------------------------------------

struct GlowCase {
  std::string line;
  int scale = 1, left = 0, top = 0;
  Frame frame;
  Outfit outfit;
  Scheme scheme{};
  bool hover = false;
  GlowMode mode{};
  GlowLook page_look;  // as the page's stylesheet resolved it
  std::string name;
  std::string fault;
};

void PrintTo(const GlowCase& c, std::ostream* os) {
  *os << c.line;
}

template <class E>
E name_or_note(std::string_view n, std::string& fault) {
  const auto value = named<E>(n);
  if (!value) fault += " unknown name " + std::string(n);
  return value.value_or(E{});
}

Rgba read_rgba(std::istream& in) {
  int r = 0, g = 0, b = 0;
  Rgba c;
  in >> r >> g >> b >> c.alpha;
  c.r = static_cast<std::uint8_t>(r);
  c.g = static_cast<std::uint8_t>(g);
  c.b = static_cast<std::uint8_t>(b);
  return c;
}

// Read before any test runs (the tables' rows are its lines); a fault is kept for the test.
std::vector<GlowCase> read_cases() {
  std::ifstream in(kGolden + "/glow.txt");
  std::vector<GlowCase> cases;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    GlowCase c;
    c.line = line;
    std::string face, legs, arms, facing, padlock, outfit, scheme, hover, mode;
    words >> c.scale >> c.left >> c.top >> face >> legs >> arms >> facing >> padlock >> outfit >>
        scheme >> hover >> mode;
    c.frame = {name_or_note<Face>(face, c.fault), name_or_note<Legs>(legs, c.fault),
               name_or_note<Arms>(arms, c.fault), facing == "right", padlock == "padlock"};
    if (outfit != "-") {
      std::istringstream pairs(outfit);
      for (std::string pair; std::getline(pairs, pair, ',');) {
        c.outfit[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
      }
    }
    c.scheme = scheme == "light" ? Scheme::light : Scheme::dark;
    c.hover = hover == "hover";
    c.mode = mode == "off" ? GlowMode::off : GlowMode::on;
    c.page_look.outline = read_rgba(words);
    c.page_look.rim = read_rgba(words);
    c.page_look.halo = read_rgba(words);
    words >> c.page_look.radius;
    if (!words) c.fault += " cut short";
    std::string name = "x" + std::to_string(c.scale) + "_" + std::to_string(cases.size());
    for (const auto& part : {face, legs, arms, facing, padlock, scheme, hover, mode}) {
      if (part != "-") name += "_" + part;
    }
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    c.name = name;
    cases.push_back(std::move(c));
  }
  return cases;
}

std::string sheet_name(const std::string& who, int scale) {
  return who + "-" + std::to_string(scale) + ".png";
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

// The case's box cut out of a sheet (all clear where the sheet is short).
Image box_on(const Image& s, const GlowCase& c) {
  Image box{kBoxWidth * c.scale, kBoxHeight * c.scale, {}};
  box.rgba.assign(static_cast<std::size_t>(box.width) * box.height * 4, 0);
  for (int y = 0; y < box.height && c.top + y < s.height; ++y) {
    for (int x = 0; x < box.width && c.left + x < s.width; ++x) {
      const auto from = (static_cast<std::size_t>(c.top + y) * s.width + c.left + x) * 4;
      std::copy_n(&s.rgba[from], 4, &box.rgba[(static_cast<std::size_t>(y) * box.width + x) * 4]);
    }
  }
  return box;
}

std::expected<Image, std::string> core_glow(const GlowCase& c) {
  const auto frame = render(c.frame, c.outfit);
  if (!frame) return frame;
  return glow_picture(*frame, glow_look(c.scheme, c.hover, c.mode), c.scale);
}

// ---- the core against the page, once, within a tolerance ---------------------------------------
// Compared premultiplied (each colour channel times its alpha), as the eye sees a pixel over any
// background: where the halo is faint, an unpremultiplied colour swings widely at no visible
// cost. The page's shadows go through 8-bit canvases pass after pass and Skia approximates its
// blurs with box filters, so the two differ by a few levels. Measured at the acceptance over the
// 27 cases: at most 5 levels (of 255) in any channel of any pixel, the faint hover halo with the
// glow off; a mean of at most 0.26 levels a channel over the box. A halo one radius wider or
// narrower, or an outline a pixel off, is far outside these.
constexpr int kMaxLevels = 6;
constexpr double kMeanLevels = 0.3;

int premultiplied(const std::uint8_t* p, int channel) {
  return channel == 3 ? p[3] : (p[channel] * p[3] + 127) / 255;
}

class GlowAgainstPage : public ::testing::TestWithParam<GlowCase> {};

TEST_P(GlowAgainstPage, LookIsTheStylesheets) {
  const GlowCase& c = GetParam();
  ASSERT_EQ(c.fault, "") << c.line;
  const GlowLook& ours = glow_look(c.scheme, c.hover, c.mode);
  // The stylesheet keeps a radius for a halo it does not draw; only a drawn halo's counts.
  const bool halo_drawn = c.page_look.halo.alpha > 0;
  EXPECT_EQ(ours.outline, c.page_look.outline);
  EXPECT_EQ(ours.rim, c.page_look.rim);
  EXPECT_EQ(ours.halo, c.page_look.halo);
  if (halo_drawn) {
    EXPECT_EQ(ours.radius, c.page_look.radius);
  }
}

TEST_P(GlowAgainstPage, WithinTolerance) {
  const GlowCase& c = GetParam();
  ASSERT_EQ(c.fault, "") << c.line;
  const auto ours = core_glow(c);
  ASSERT_TRUE(ours) << ours.error();
  const Image page = box_on(sheet(sheet_name("glow-page", c.scale)), c);
  int worst = 0, worst_x = 0, worst_y = 0;
  double total = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const auto at = (static_cast<std::size_t>(y) * page.width + x) * 4;
      for (int ch = 0; ch < 4; ++ch) {
        const int d =
            std::abs(premultiplied(&ours->rgba[at], ch) - premultiplied(&page.rgba[at], ch));
        total += d;
        if (d > worst) std::tie(worst, worst_x, worst_y) = std::tuple{d, x, y};
      }
    }
  }
  const double mean = total / (static_cast<double>(page.width) * page.height * 4);
  EXPECT_LE(worst, kMaxLevels) << c.line << ": worst at " << worst_x << "," << worst_y;
  EXPECT_LE(mean, kMeanLevels) << c.line;
  RecordProperty("worst_levels", worst);
  RecordProperty("mean_levels", std::to_string(mean));
}

INSTANTIATE_TEST_SUITE_P(Page, GlowAgainstPage, ::testing::ValuesIn(read_cases()),
                         [](const auto& info) { return info.param.name; });

// ---- the core against its own goldens, byte for byte
// ----------------------------------------------

class GlowGolden : public ::testing::TestWithParam<GlowCase> {};

TEST_P(GlowGolden, PixelExact) {
  const GlowCase& c = GetParam();
  ASSERT_EQ(c.fault, "") << c.line;
  const auto ours = core_glow(c);
  ASSERT_TRUE(ours) << ours.error();
  const Image golden = box_on(sheet(sheet_name("glow", c.scale)), c);
  int wrong = 0;
  for (std::size_t i = 0; i < golden.rgba.size(); i += 4) {
    if (std::equal(&golden.rgba[i], &golden.rgba[i + 4], &ours->rgba[i])) continue;
    if (wrong++ < 5) {
      const int x = static_cast<int>(i / 4) % golden.width,
                y = static_cast<int>(i / 4) / golden.width;
      char text[96];
      std::snprintf(text, sizeof text,
                    "pixel %d,%d is %02x%02x%02x%02x, the golden %02x%02x%02x%02x", x, y,
                    ours->rgba[i], ours->rgba[i + 1], ours->rgba[i + 2], ours->rgba[i + 3],
                    golden.rgba[i], golden.rgba[i + 1], golden.rgba[i + 2], golden.rgba[i + 3]);
      ADD_FAILURE() << c.line << ": " << text;
    }
  }
  EXPECT_EQ(wrong, 0) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Core, GlowGolden, ::testing::ValuesIn(read_cases()),
                         [](const auto& info) { return info.param.name; });

// Writes the core's glow for every case onto sheets laid out as the page's.
void write_png(const std::string& path, const Image& image) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // no row filter: the same pixels always make the same file
    const auto row = image.rgba.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 4;
    raw.insert(raw.end(), row, row + image.width * 4);
  }
  uLongf packed_size = compressBound(raw.size());
  std::vector<std::uint8_t> packed(packed_size);
  ASSERT_EQ(compress2(packed.data(), &packed_size, raw.data(), raw.size(), 9), Z_OK);
  packed.resize(packed_size);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.put(static_cast<char>(v >> s));
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& body) {
    u32(static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.write(reinterpret_cast<const char*>(typed.data()),
              static_cast<std::streamsize>(typed.size()));
    u32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  out.write("\x89PNG\r\n\x1a\n", 8);
  std::vector<std::uint8_t> header(13, 0);
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<std::uint8_t>(image.width >> (24 - 8 * i));
    header[4 + i] = static_cast<std::uint8_t>(image.height >> (24 - 8 * i));
  }
  header[8] = 8;  // bits a channel
  header[9] = 6;  // RGBA
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  ASSERT_TRUE(out.good()) << path;
}

TEST(GlowGoldens, DISABLED_RewriteCoreGoldens) {
  std::map<int, Image> sheets;
  for (const GlowCase& c : read_cases()) {
    const Image& page = sheet(sheet_name("glow-page", c.scale));
    Image& s = sheets[c.scale];
    if (s.rgba.empty()) s = {page.width, page.height, std::vector<std::uint8_t>(page.rgba.size())};
    const auto ours = core_glow(c);
    ASSERT_TRUE(ours) << ours.error();
    for (int y = 0; y < ours->height; ++y) {
      std::copy_n(&ours->rgba[static_cast<std::size_t>(y) * ours->width * 4], ours->width * 4,
                  &s.rgba[(static_cast<std::size_t>(c.top + y) * s.width + c.left) * 4]);
    }
  }
  for (const auto& [scale, s] : sheets) write_png(kGolden + "/" + sheet_name("glow", scale), s);
}

// ---- the glow itself ---------------------------------------------------------------------------

TEST(Glow, EveryLookIsInTheTable) {
  std::set<std::tuple<Scheme, bool, GlowMode>> seen;
  for (const GlowCase& c : read_cases()) seen.emplace(c.scheme, c.hover, c.mode);
  EXPECT_EQ(seen.size(), 8u) << "the page's goldens cover every scheme × hover × mode";
  // Off without a hover draws nothing under her; every other look draws a halo.
  for (const Scheme scheme : {Scheme::dark, Scheme::light}) {
    EXPECT_EQ(glow_look(scheme, false, GlowMode::off).halo.alpha, 0);
    EXPECT_GT(glow_look(scheme, true, GlowMode::off).halo.alpha, 0);
    EXPECT_NE(glow_look(scheme, true, GlowMode::on), glow_look(scheme, false, GlowMode::on));
  }
}

TEST(Glow, RefusesAScaleOrFrameItCannotPlace) {
  const Image frame1 = *render(Frame{}, {}, 1);
  const GlowLook& look = glow_look(Scheme::dark, false, GlowMode::on);
  EXPECT_FALSE(glow_picture(frame1, look, 0));
  EXPECT_FALSE(glow_picture(frame1, look, kMaxScale + 1));
  EXPECT_TRUE(glow_picture(frame1, look, kMaxScale));
  EXPECT_FALSE(glow_picture(*render(Frame{}, {}, 2), look, 2));  // takes the frame at scale 1
  EXPECT_FALSE(glow_picture(Image{kCanvasWidth, kCanvasHeight, {}}, look, 1));  // no pixels
}

// One opaque pixel in an empty frame, with only an outline: the four 1 px shadows, each cast by
// what came before, make a 3 × 3 stamp (scale × scale pixels a step) with fainter corners. The
// last shadow (up) also falls under the left and right sides the first two cast, which come out
// a little stronger than the top and bottom.
TEST(Glow, OutlineIsAThreeByThreeStampWithFainterCorners) {
  for (const int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    Image frame{kCanvasWidth, kCanvasHeight, {}};
    frame.rgba.assign(static_cast<std::size_t>(frame.width) * frame.height * 4, 0);
    const int px = 40, py = 60;
    std::uint8_t* pixel = &frame.rgba[(static_cast<std::size_t>(py) * frame.width + px) * 4];
    pixel[0] = 10, pixel[1] = 20, pixel[2] = 30, pixel[3] = 255;
    const GlowLook look{{255, 249, 222, .9}, {}, {}, 0};
    const auto picture = glow_picture(frame, look, scale);
    ASSERT_TRUE(picture) << picture.error();
    // the pixel's top left corner in the box, in device pixels
    const int cx = (kFrameLeft + px) * scale, cy = (kFrameTop + py) * scale;
    auto at = [&](int x, int y) {
      return &picture->rgba[(static_cast<std::size_t>(y) * picture->width + x) * 4];
    };
    // alpha by step from the pixel, -2..2 each way
    const int want[5][5] = {
        {0, 0, 0, 0, 0},       {0, 207, 230, 207, 0}, {0, 248, 255, 248, 0},
        {0, 207, 230, 207, 0}, {0, 0, 0, 0, 0},
    };
    for (int y = cy - 2 * scale; y < cy + 3 * scale; ++y) {
      for (int x = cx - 2 * scale; x < cx + 3 * scale; ++x) {
        const int sx = (x - cx + 2 * scale) / scale, sy = (y - cy + 2 * scale) / scale;
        const std::uint8_t* p = at(x, y);
        EXPECT_EQ(p[3], want[sy][sx]) << x << "," << y;
        if (sx == 2 && sy == 2) {
          EXPECT_EQ(p[0], 10) << "the frame's own pixel stays as drawn";
        } else if (p[3] != 0) {
          EXPECT_EQ(std::tuple(p[0], p[1], p[2]), std::tuple(255, 249, 222)) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zuzu::character
