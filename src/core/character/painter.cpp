#include "core/character/painter.h"

namespace zuzu::character {

std::optional<Picture> Painter::update(const Shown& shown, const Outfit& outfit, int scale) {
  const int dy = shown.dy * scale;
  Key key{shown.frame, outfit, scale};
  if (painted_ && *painted_ == key) {
    if (dy == dy_) return std::nullopt;
    dy_ = dy;
    return Picture{nullptr, dy};
  }
  auto image = render(shown.frame, outfit, scale);
  if (!image) return std::nullopt;
  image_ = std::move(*image);
  painted_ = std::move(key);
  dy_ = dy;
  return Picture{&image_, dy};
}

}  // namespace zuzu::character
