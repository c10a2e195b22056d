#pragma once
// The core's pictures as Cairo surfaces.
#include <cairo.h>

#include "core/base/image.h"

namespace zuzu::gtk {

// A new surface (the caller destroys it) holding `image`: Cairo wants premultiplied ARGB in
// native byte order, the core gives straight RGBA.
[[nodiscard]] cairo_surface_t* to_cairo(const Image& image);

}  // namespace zuzu::gtk
