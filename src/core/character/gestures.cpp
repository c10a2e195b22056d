#include "core/character/gestures.h"

#include <cmath>

namespace zuzu::character {

Gesture Gestures::press(Button button, double x, double y) {
  if (button == Button::secondary) menu_pressed_ = true;
  if (button == Button::primary) pressed_ = Point{x, y};
  return Gesture::none;
}

Gesture Gestures::move(double x, double y) {
  if (!pressed_ || std::hypot(x - pressed_->x, y - pressed_->y) <= kDragThreshold) {
    return Gesture::none;
  }
  pressed_.reset();
  return Gesture::drag;
}

Gesture Gestures::release(Button button, std::int64_t now) {
  // The menu comes with the release: popped up under a held button, it would take that button's
  // release as a choice made outside it and close at once.
  if (button == Button::secondary) {
    const bool pressed = menu_pressed_;
    menu_pressed_ = false;
    return pressed ? Gesture::menu : Gesture::none;
  }
  // a drag already took this press: its release (if one comes at all) is not a click
  if (button != Button::primary || !pressed_) return Gesture::none;
  pressed_.reset();
  if (click_at_) {
    click_at_.reset();
    return Gesture::double_click;
  }
  click_at_ = now;
  return Gesture::none;
}

Gesture Gestures::due(std::int64_t now) {
  if (!click_at_ || now - *click_at_ < kClickMs) return Gesture::none;
  click_at_.reset();
  return Gesture::click;
}

std::optional<std::int64_t> Gestures::next_due() const {
  if (!click_at_) return std::nullopt;
  return *click_at_ + kClickMs;
}

}  // namespace zuzu::character
