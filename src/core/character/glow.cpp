#include "core/character/glow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace zuzu::character {
namespace {

// ---- the looks --------------------------------------------------------------------------------

constexpr Rgba kNone{};
constexpr Rgba kDarkOutline{255, 249, 222, .9};
constexpr Rgba kLightOutline{255, 252, 235, .8};
constexpr Rgba kRim{18, 14, 0, .45};
constexpr Rgba kDarkHalo{255, 214, 64, .5};
constexpr Rgba kLightHalo{255, 200, 40, .32};
constexpr Rgba kHoverHalo{200, 255, 0, .7};
// With the glow off a hover still shows where the pointer is, faintly.
constexpr Rgba kOffHoverHalo{200, 255, 0, .55};

struct LookRow {
  Scheme scheme;
  bool hover;
  GlowMode mode;
  GlowLook look;
};

constexpr std::array kLooks{
    LookRow{Scheme::dark, false, GlowMode::on, {kDarkOutline, kRim, kDarkHalo, 5}},
    LookRow{Scheme::dark, true, GlowMode::on, {kDarkOutline, kRim, kHoverHalo, 6}},
    LookRow{Scheme::light, false, GlowMode::on, {kLightOutline, kRim, kLightHalo, 4}},
    LookRow{Scheme::light, true, GlowMode::on, {kLightOutline, kRim, kHoverHalo, 6}},
    LookRow{Scheme::dark, false, GlowMode::off, {kNone, kNone, kNone, 5}},
    LookRow{Scheme::dark, true, GlowMode::off, {kNone, kNone, kOffHoverHalo, 3}},
    LookRow{Scheme::light, false, GlowMode::off, {kNone, kNone, kNone, 4}},
    LookRow{Scheme::light, true, GlowMode::off, {kNone, kNone, kOffHoverHalo, 3}},
};

// ---- the shadows ------------------------------------------------------------------------------
// Worked in 16-bit premultiplied integers, not floating point: the pictures are held to stored
// goldens byte for byte, and integer sums come out the same under every compiler and flag (only
// the blur's weights start as doubles, rounded once to whole numbers).

constexpr std::uint32_t kOne = 65535;
// The halo's spread is 0.9 × its radius: the page cast it as a canvas shadow blurred by 1.8 × the
// radius, and a canvas shadow's blur of b is a Gaussian of sigma b / 2. The page blurred the rim
// by 0.5 too, but the browser showed no trace of it outside the outline, where a true Gaussian
// of a quarter pixel per scale put a dark fringe at scale 2 (16 levels darker than the page's).
// So the rim is sharp, just under the outline.
constexpr double kHaloSigmaPerRadius = 0.9;
// Weights past three sigmas add less than a level to any pixel.
constexpr double kKernelReach = 3;

// Chained, the four make a 3 × 3 stamp whose corners are fainter than its sides.
constexpr std::array<std::pair<int, int>, 4> kOutlineSteps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

// Integer weights summing to exactly 1 << 16, centre first: a blur never brightens or darkens.
using Kernel = std::vector<std::uint32_t>;

Kernel make_kernel(double sigma) {
  if (sigma <= 0) return {65536};
  const int half = static_cast<int>(std::ceil(kKernelReach * sigma));
  std::vector<double> w(half + 1);
  double total = 0;
  for (int i = 0; i <= half; ++i) {
    w[i] = std::exp(-double(i) * i / (2 * sigma * sigma));
    total += i == 0 ? w[i] : 2 * w[i];
  }
  Kernel kernel(half + 1);
  std::uint32_t sides = 0;
  for (int i = 1; i <= half; ++i) {
    kernel[i] = static_cast<std::uint32_t>(std::lround(w[i] / total * 65536));
    sides += 2 * kernel[i];
  }
  kernel[0] = 65536 - sides;
  return kernel;
}

// Keyed by sigma in hundredths of a device pixel.
long sigma_key(double sigma) {
  return std::lround(sigma * 100);
}

// Every blur the looks ask for at every scale, made once; a look from elsewhere makes its own.
const std::map<long, Kernel>& kernels() {
  static const std::map<long, Kernel> made = [] {
    std::map<long, Kernel> all;
    for (int scale = 1; scale <= kMaxScale; ++scale) {
      for (const LookRow& row : kLooks) {
        const double sigma = kHaloSigmaPerRadius * row.look.radius * scale;
        all.try_emplace(sigma_key(sigma), make_kernel(sigma));
      }
    }
    return all;
  }();
  return made;
}

Kernel kernel_for(double sigma) {
  const auto found = kernels().find(sigma_key(sigma));
  return found != kernels().end() ? found->second : make_kernel(sigma);
}

std::uint16_t to16(std::uint32_t v8) {
  return static_cast<std::uint16_t>(v8 * 257);
}

std::uint16_t times(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint16_t>((a * b + kOne / 2) / kOne);
}

// Her box (at scale 1 when it holds the cells), four 16-bit premultiplied channels a pixel.
struct Premultiplied {
  int width = 0, height = 0;
  std::vector<std::uint16_t> px;
  std::uint16_t* at(int x, int y) { return &px[(static_cast<std::size_t>(y) * width + x) * 4]; }
  [[nodiscard]] const std::uint16_t* at(int x, int y) const {
    return &px[(static_cast<std::size_t>(y) * width + x) * 4];
  }
};

using Colour16 = std::array<std::uint16_t, 4>;

Colour16 premultiplied(const Rgba& colour) {
  const auto a16 =
      static_cast<std::uint16_t>(std::lround(std::clamp(colour.alpha, 0.0, 1.0) * kOne));
  return {times(to16(colour.r), a16), times(to16(colour.g), a16), times(to16(colour.b), a16), a16};
}

// `colour` at `coverage` put under the pixel: it shows only where the pixel lets light through.
void put_under(std::uint16_t* p, const Colour16& colour, std::uint32_t coverage) {
  const std::uint32_t uncovered = kOne - p[3];
  if (coverage == 0 || uncovered == 0) return;
  for (int c = 0; c < 4; ++c) p[c] += times(times(colour[c], coverage), uncovered);
}

// A sharp shadow of the box's own alpha, moved by (dx, dy), put under it.
void cast(Premultiplied& box, const Rgba& rgba, int dx, int dy) {
  const Colour16 colour = premultiplied(rgba);
  if (colour[3] == 0) return;
  const int w = box.width, h = box.height;
  std::vector<std::uint16_t> alpha(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = box.px[i * 4 + 3];
  for (int y = std::max(0, dy); y < std::min(h, h + dy); ++y) {
    const std::size_t from = static_cast<std::size_t>(y - dy) * w;
    for (int x = std::max(0, dx); x < std::min(w, w + dx); ++x) {
      put_under(box.at(x, y), colour, alpha[from + x - dx]);
    }
  }
}

// The kernel as weights of whole cells, for a picture whose every cell is scale × scale equal
// pixels: a pixel `phase` pixels into its cell takes the cell `first + j` cells from its own
// with weight[j], the sum of the kernel over that cell's pixels. Same sums as pixel by pixel,
// so the same result to the bit, at 1 / scale of the work a pixel.
struct CellTaps {
  int first = 0;
  std::vector<std::uint32_t> weight;
};

std::vector<CellTaps> cell_taps(const Kernel& kernel, int scale) {
  const int half = static_cast<int>(kernel.size()) - 1;
  auto cell_of = [scale](int i) { return i >= 0 ? i / scale : -((-i + scale - 1) / scale); };
  std::vector<CellTaps> taps(scale);
  for (int phase = 0; phase < scale; ++phase) {
    CellTaps& t = taps[phase];
    t.first = cell_of(phase - half);
    t.weight.assign(cell_of(phase + half) - t.first + 1, 0);
    for (int i = phase - half; i <= phase + half; ++i) {
      t.weight[cell_of(i) - t.first] += kernel[std::abs(i - phase)];
    }
  }
  return taps;
}

// The halo's coverage over the box at `scale`: the cells' alpha, each cell scale × scale
// pixels, blurred by `kernel` across and then down (past the edges is clear).
std::vector<std::uint16_t> halo_coverage(const Premultiplied& cells, const Kernel& kernel,
                                         int scale) {
  const int w1 = cells.width, h1 = cells.height, w = w1 * scale, h = h1 * scale;
  const std::vector<CellTaps> taps = cell_taps(kernel, scale);
  // Across: one row a cell row, as the rows within a cell row are alike.
  std::vector<std::uint16_t> across(static_cast<std::size_t>(h1) * w, 0);
  std::vector<std::uint16_t> alpha(w1);
  for (int y = 0; y < h1; ++y) {
    for (int x = 0; x < w1; ++x) alpha[x] = cells.at(x, y)[3];
    if (std::all_of(alpha.begin(), alpha.end(), [](std::uint16_t a) { return a == 0; })) continue;
    std::uint16_t* out = &across[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) {
      const CellTaps& t = taps[x % scale];
      const int from = x / scale + t.first;
      std::uint32_t sum = 32768;
      for (int j = std::max(0, -from); j < std::min<int>(t.weight.size(), w1 - from); ++j) {
        sum += t.weight[j] * alpha[from + j];
      }
      out[x] = static_cast<std::uint16_t>(sum >> 16);
    }
  }
  std::vector<std::uint16_t> coverage(static_cast<std::size_t>(w) * h);
  std::vector<std::uint32_t> sum(w);
  for (int y = 0; y < h; ++y) {
    const CellTaps& t = taps[y % scale];
    const int from = y / scale + t.first;
    std::fill(sum.begin(), sum.end(), 32768u);
    for (int j = std::max(0, -from); j < std::min<int>(t.weight.size(), h1 - from); ++j) {
      const std::uint32_t weight = t.weight[j];
      const std::uint16_t* row = &across[static_cast<std::size_t>(from + j) * w];
      for (int x = 0; x < w; ++x) sum[x] += weight * row[x];
    }
    std::uint16_t* out = &coverage[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint16_t>(sum[x] >> 16);
  }
  return coverage;
}

void write_pixel(const std::uint16_t* p, std::uint8_t* out) {
  const std::uint32_t a = p[3];
  const auto a8 = static_cast<std::uint8_t>((a + 128) / 257);
  if (a8 == 0) return;  // clear pixels stay all zero
  for (int c = 0; c < 3; ++c) {
    out[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (p[c] * 255u + a / 2) / a));
  }
  out[3] = a8;
}

}  // namespace

const GlowLook& glow_look(Scheme scheme, bool hover, GlowMode mode) {
  for (const LookRow& row : kLooks) {
    if (row.scheme == scheme && row.hover == hover && row.mode == mode) return row.look;
  }
  return kLooks.front().look;
}

std::expected<Image, std::string> glow_picture(const Image& frame, const GlowLook& look,
                                               int scale) {
  if (scale < 1 || scale > kMaxScale) return std::unexpected(std::string("scale out of range"));
  if (frame.width != kCanvasWidth || frame.height != kCanvasHeight ||
      frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) {
    return std::unexpected(std::string("not a frame at scale 1"));
  }
  // Everything up to the halo moves by whole canvas pixels, so it is worked one pixel a cell and
  // each cell drawn scale × scale at the end; only the halo's blur needs the device pixels.
  Premultiplied cells{kBoxWidth, kBoxHeight, {}};
  cells.px.assign(static_cast<std::size_t>(cells.width) * cells.height * 4, 0);
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* in = &frame.rgba[static_cast<std::size_t>(y) * frame.width * 4];
    std::uint16_t* out = cells.at(kFrameLeft, kFrameTop + y);
    for (int i = 0; i < frame.width; ++i, in += 4, out += 4) {
      const std::uint16_t a = to16(in[3]);
      for (int c = 0; c < 3; ++c) out[c] = times(to16(in[c]), a);
      out[3] = a;
    }
  }
  for (const auto& [dx, dy] : kOutlineSteps) cast(cells, look.outline, dx, dy);
  cast(cells, look.rim, 0, 0);

  const Colour16 halo = premultiplied(look.halo);
  const std::vector<std::uint16_t> coverage =
      halo[3] == 0
          ? std::vector<std::uint16_t>{}
          : halo_coverage(cells, kernel_for(kHaloSigmaPerRadius * look.radius * scale), scale);
  // Each cell's own pixel worked out once: most of the box is her (opaque, no halo shows) or
  // past the halo's reach, and a division a channel is the dearest step here.
  std::vector<std::uint8_t> plain(cells.px.size(), 0);
  for (std::size_t i = 0; i < cells.px.size(); i += 4) write_pixel(&cells.px[i], &plain[i]);
  Image image;
  image.width = kBoxWidth * scale;
  image.height = kBoxHeight * scale;
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
      const std::size_t cell = (static_cast<std::size_t>(y / scale) * cells.width + x / scale) * 4;
      const std::uint32_t halo_here = coverage.empty() ? 0 : coverage[at];
      if (halo_here == 0 || cells.px[cell + 3] == kOne) {
        std::copy_n(&plain[cell], 4, &image.rgba[at * 4]);
        continue;
      }
      Colour16 p{cells.px[cell], cells.px[cell + 1], cells.px[cell + 2], cells.px[cell + 3]};
      put_under(p.data(), halo, halo_here);
      write_pixel(p.data(), &image.rgba[at * 4]);
    }
  }
  return image;
}

}  // namespace zuzu::character
