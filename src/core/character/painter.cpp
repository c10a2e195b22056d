#include "core/character/painter.h"

#include <algorithm>

namespace zuzu::character {

std::optional<Picture> Painter::update(const Shown& shown, const Outfit& outfit,
                                       const GlowLook& look, int scale) {
  const int dy = shown.dy * scale;
  Key key{shown.frame, outfit, look, scale};
  if (shown_ && *shown_ == key) {
    if (dy == dy_) return std::nullopt;
    dy_ = dy;
    return Picture{nullptr, dy};
  }
  auto found =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
  if (found != kept_.end()) {
    kept_.splice(kept_.begin(), kept_, found);
  } else {
    auto frame = render(shown.frame, outfit);
    if (!frame) return std::nullopt;
    auto image = glow_picture(*frame, look, scale);
    if (!image) return std::nullopt;
    kept_.push_front({key, std::move(*image)});
    std::size_t bytes = 0;
    std::size_t count = 0;
    for (auto k = kept_.begin(); k != kept_.end(); ++k) {
      bytes += k->image.rgba.size();
      if (++count > 1 && (count > kKept || bytes > kKeptBytes)) {
        kept_.erase(k, kept_.end());
        break;
      }
    }
  }
  shown_ = std::move(key);
  dy_ = dy;
  return Picture{&kept_.front().image, dy};
}

}  // namespace zuzu::character
