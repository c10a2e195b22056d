#pragma once
// Reads the golden sheets: 8-bit RGBA PNGs, not interlaced, any row filter. Enough PNG for the
// files web/scripts/golden-frames.mjs writes and for any tool that re-encodes them.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/image.h"

namespace zuzu::testing {

inline std::expected<Image, std::string> read_png(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 |
           std::uint32_t(file[at + 2]) << 8 | file[at + 3];
  };
  if (file.size() < 8 || u32(0) != 0x89504E47u) return std::unexpected(path + ": not a PNG");
  Image image;
  std::vector<std::uint8_t> packed;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = u32(at);
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const std::size_t body = at + 8;
    if (body + length > file.size()) return std::unexpected(path + ": cut short");
    if (type == "IHDR") {
      image.width = static_cast<int>(u32(body));
      image.height = static_cast<int>(u32(body + 4));
      if (file[body + 8] != 8 || file[body + 9] != 6 || file[body + 12] != 0) {
        return std::unexpected(path + ": not 8-bit RGBA without interlacing");
      }
    } else if (type == "IDAT") {
      packed.insert(packed.end(), file.begin() + body, file.begin() + body + length);
    } else if (type == "IEND") {
      break;
    }
    at = body + length + 4;
  }
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, packed.data(), packed.size()) != Z_OK ||
      raw_size != raw.size()) {
    return std::unexpected(path + ": bad image data");
  }
  image.rgba.resize(stride * image.height);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in_row = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &image.rgba[y * stride];
    const std::uint8_t* up = y ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? row[i - 4] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= 4 ? up[i - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return std::unexpected(path + ": unknown row filter");
      }
      row[i] = static_cast<std::uint8_t>(in_row[i] + predicted);
    }
  }
  return image;
}

}  // namespace zuzu::testing
