/*
 * Converts a core picture into a new Cairo surface, row by row, reordering the channels and
 * multiplying each colour by its alpha.
 */
#include "platform/gtk/cairo_picture.h"

#include <cstddef>
#include <cstdint>

namespace zuzu::gtk {

cairo_surface_t* to_cairo(const Image& image) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint8_t* in = &image.rgba[static_cast<std::size_t>(y) * image.width * 4];
    for (int x = 0; x < image.width; ++x, in += 4) {
      const std::uint32_t a = in[3];
      // Adding 127 before the division rounds to nearest: colour 200 at alpha 128 gives 25727 /
      // 255 = 100, and alpha 255 leaves a colour unchanged.
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | pre(in[0]) << 16 | pre(in[1]) << 8 | pre(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace zuzu::gtk
