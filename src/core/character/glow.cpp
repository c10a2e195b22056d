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
// goldens byte for byte, and integer sums come out the same under every compiler and flag.

constexpr std::uint32_t kOne = 65535;
// The halo's spread is 0.9 × its radius: the page cast it as a canvas shadow blurred by 1.8 × the
// radius, and a canvas shadow's blur of b is a Gaussian of sigma b / 2. The page blurred the rim
// by 0.5, but the browser drew that unblurred at scales 1 to 3 (its blur rounds to whole pixels);
// a true Gaussian of a quarter pixel per scale put a dark fringe outside the outline at scale 2
// that she never had. So the rim is sharp, just under the outline.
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
long sigma_key(double sigma) { return std::lround(sigma * 100); }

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

std::uint16_t to16(std::uint32_t v8) { return static_cast<std::uint16_t>(v8 * 257); }

std::uint16_t times(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint16_t>((a * b + kOne / 2) / kOne);
}

// The picture being built: four 16-bit premultiplied channels a pixel.
struct Premultiplied {
  int width = 0, height = 0;
  std::vector<std::uint16_t> px;
  std::uint16_t* at(int x, int y) { return &px[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// The alpha channel blurred by `kernel` one way and then the other (separable, edges clear).
std::vector<std::uint16_t> blurred_alpha(Premultiplied& layer, const Kernel& kernel) {
  const int w = layer.width, h = layer.height, half = static_cast<int>(kernel.size()) - 1;
  std::vector<std::uint16_t> alpha(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = layer.px[i * 4 + 3];
  if (half == 0) return alpha;
  std::vector<std::uint16_t> across(alpha.size());
  std::vector<std::uint32_t> sum(w);
  for (int y = 0; y < h; ++y) {
    const std::uint16_t* row = &alpha[static_cast<std::size_t>(y) * w];
    if (std::all_of(row, row + w, [](std::uint16_t a) { return a == 0; })) continue;
    std::fill(sum.begin(), sum.end(), 32768u);
    for (int k = -half; k <= half; ++k) {
      const std::uint32_t weight = kernel[std::abs(k)];
      for (int x = std::max(0, -k); x < std::min(w, w - k); ++x) sum[x] += weight * row[x + k];
    }
    std::uint16_t* out = &across[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint16_t>(sum[x] >> 16);
  }
  for (int y = 0; y < h; ++y) {
    std::fill(sum.begin(), sum.end(), 32768u);
    for (int k = std::max(-half, -y); k <= std::min(half, h - 1 - y); ++k) {
      const std::uint32_t weight = kernel[std::abs(k)];
      const std::uint16_t* row = &across[static_cast<std::size_t>(y + k) * w];
      for (int x = 0; x < w; ++x) sum[x] += weight * row[x];
    }
    std::uint16_t* out = &alpha[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint16_t>(sum[x] >> 16);
  }
  return alpha;
}

// One shadow: the layer's alpha, blurred, moved by (dx, dy), in `colour`, put under the layer.
void cast(Premultiplied& layer, const Rgba& colour, int dx, int dy, const Kernel& kernel) {
  const auto a16 = static_cast<std::uint16_t>(std::lround(std::clamp(colour.alpha, 0.0, 1.0) * kOne));
  if (a16 == 0) return;
  const std::array<std::uint16_t, 4> premultiplied{
      times(to16(colour.r), a16), times(to16(colour.g), a16), times(to16(colour.b), a16), a16};
  const std::vector<std::uint16_t> mask = blurred_alpha(layer, kernel);
  const int w = layer.width, h = layer.height;
  for (int y = std::max(0, dy); y < std::min(h, h + dy); ++y) {
    const std::size_t from = static_cast<std::size_t>(y - dy) * w;
    for (int x = std::max(0, dx); x < std::min(w, w + dx); ++x) {
      const std::uint32_t m = mask[from + x - dx];
      if (m == 0) continue;
      std::uint16_t* p = layer.at(x, y);
      const std::uint32_t uncovered = kOne - p[3];
      if (uncovered == 0) continue;
      for (int c = 0; c < 4; ++c) p[c] += times(times(premultiplied[c], m), uncovered);
    }
  }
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
  if (frame.width != kCanvasWidth * scale || frame.height != kCanvasHeight * scale ||
      frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) {
    return std::unexpected(std::string("frame of another size than the scale's"));
  }
  Premultiplied layer{kBoxWidth * scale, kBoxHeight * scale, {}};
  layer.px.assign(static_cast<std::size_t>(layer.width) * layer.height * 4, 0);
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* in = &frame.rgba[static_cast<std::size_t>(y) * frame.width * 4];
    std::uint16_t* out = layer.at(kFrameLeft * scale, kFrameTop * scale + y);
    for (int i = 0; i < frame.width; ++i, in += 4, out += 4) {
      const std::uint16_t a = to16(in[3]);
      for (int c = 0; c < 3; ++c) out[c] = times(to16(in[c]), a);
      out[3] = a;
    }
  }

  static const Kernel sharp{65536};
  for (const auto& [dx, dy] : kOutlineSteps) cast(layer, look.outline, dx * scale, dy * scale, sharp);
  cast(layer, look.rim, 0, 0, sharp);
  cast(layer, look.halo, 0, 0, kernel_for(kHaloSigmaPerRadius * look.radius * scale));

  Image image;
  image.width = layer.width;
  image.height = layer.height;
  image.rgba.resize(layer.px.size());
  for (std::size_t i = 0; i < layer.px.size(); i += 4) {
    const std::uint32_t a = layer.px[i + 3];
    const auto a8 = static_cast<std::uint8_t>((a + 128) / 257);
    if (a8 == 0) continue;  // clear pixels stay all zero
    for (int c = 0; c < 3; ++c) {
      image.rgba[i + c] =
          static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (layer.px[i + c] * 255u + a / 2) / a));
    }
    image.rgba[i + 3] = a8;
  }
  return image;
}

}  // namespace zuzu::character
