#pragma once
// What the pointer does on her, told apart the same way on every platform: a press that moves
// more than a few pixels is a drag; a release is a click once 230 ms pass without a second one,
// which makes it a double click instead; the secondary button's click asks for the quick menu.
#include <cstdint>
#include <optional>

namespace zuzu::character {

inline constexpr int kClickMs = 230;
inline constexpr double kDragThreshold = 4;

enum class Gesture : std::uint8_t {
  none,
  drag,          // the page hands her window to the window manager
  click,         // the panel opens or closes
  double_click,  // the chat opens
  menu,          // the quick menu
};

enum class Button : std::uint8_t { primary, secondary, other };

class Gestures {
 public:
  // Times are monotonic milliseconds; positions are screen pixels.
  Gesture press(Button button, double x, double y);
  // A move while the primary button is held.
  Gesture move(double x, double y);
  Gesture release(Button button, std::int64_t now);
  // The click waiting for a possible second one, once its time is up.
  Gesture due(std::int64_t now);
  // When due() next has something to say.
  [[nodiscard]] std::optional<std::int64_t> next_due() const;

 private:
  struct Point {
    double x = 0, y = 0;
  };
  std::optional<Point> pressed_;
  std::optional<std::int64_t> click_at_;  // a first click's release, waiting for a second
  bool menu_pressed_ = false;
};

}  // namespace zuzu::character
