/*
 * Checks the geometry the page sends before it reaches the window, and reports the window's
 * position back in logical pixels. cmd_place refuses a bad rectangle outright, while
 * decode_hit_shapes refuses malformed elements but quietly drops unusable ones. cmd_set_hit keeps
 * the decoded list in core.hit_shapes and hands the same list to the window.
 */
#include "core/desktop/placement.h"

#include <cmath>

#include "core/base/core.h"

namespace zuzu {
namespace {

const char* kNoWindow = "window not found";

bool finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

}  // namespace

// x and y have no range of their own, so the finite check is what stops NaN or infinity there.
// Sides of exactly 20 and 4000 pass.
bool placeable(const Rect& r) {
  return finite(r) && r.w >= kMinSide && r.w <= kMaxSide && r.h >= kMinSide && r.h <= kMaxSide;
}

std::expected<std::vector<Rect>, std::string> decode_hit_shapes(const json& rects) {
  const std::string expected = "an array of length 4";
  std::vector<Rect> kept;
  for (const json& element : rects) {
    if (!element.is_array()) {
      return std::unexpected(invalid_args("set_hit", "rects", invalid_type(element, expected)));
    }
    if (element.size() != 4) {
      return std::unexpected(invalid_args(
          "set_hit", "rects", "invalid length " + std::to_string(element.size()) + ", expected " +
                                  expected));
    }
    double v[4];
    for (int i = 0; i < 4; ++i) {
      const json& n = element[i];
      if (n.is_null()) {
        // NaN makes finite() fail further down, so a null drops this one rectangle instead of
        // refusing the whole call.
        v[i] = NAN;
      } else if (n.is_number()) {
        v[i] = n.get<double>();
      } else {
        return std::unexpected(invalid_args("set_hit", "rects", invalid_type(n, "f64")));
      }
    }
    const Rect r{v[0], v[1], v[2], v[3]};
    // Keep checking the rest after 64 so a malformed element is refused wherever it sits.
    if (finite(r) && r.w > 0 && r.h > 0 && kept.size() < kMaxHitShapes) kept.push_back(r);
  }
  return kept;
}

bool window_takes_pointer(const std::optional<std::vector<Rect>>& shapes,
                          const std::optional<std::pair<double, double>>& pointer) {
  // Without shapes or a pointer the window takes the click. An empty list is different: no
  // rectangle matches, so the pointer passes through everywhere.
  if (!shapes || !pointer) return true;
  const auto [px, py] = *pointer;
  for (const Rect& r : *shapes) {
    // A rectangle at x 10 with width 20 covers 10 up to but not including 30, so neighbours that
    // share an edge never both claim a point.
    if (px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h) return true;
  }
  return false;
}

Result cmd_win_pos(Core& core, const Args&) {
  if (!core.platform.window) return std::unexpected(std::string(kNoWindow));
  const WindowPosition pos = core.platform.window->position();
  // A scale that is zero, negative or not finite counts as 1, which keeps the division meaningful.
  // At scale 1.5, a physical x of 300 becomes 200.
  const double scale = pos.scale > 0 && std::isfinite(pos.scale) ? pos.scale : 1;
  return json{{"x", pos.x / scale}, {"y", pos.y / scale}};
}

Result cmd_place(Core& core, const Args& args) {
  const Rect r{args.number("x"), args.number("y"), args.number("w"), args.number("h")};
  if (!placeable(r)) return std::unexpected(std::string("bad rect"));
  if (!core.platform.window) return std::unexpected(std::string(kNoWindow));
  core.platform.window->set_rect(r);
  return nullptr;
}

Result cmd_set_hit(Core& core, const Args& args) {
  auto shapes = decode_hit_shapes(args.value("rects"));
  // Returning here leaves the earlier shapes in force, since nothing is stored until the whole
  // list has decoded.
  if (!shapes) return std::unexpected(shapes.error());
  core.hit_shapes.update([&](std::optional<std::vector<Rect>>& s) { s = *shapes; });
  // The window's input shape is the union of the rectangles, so the pointer passes through
  // everywhere else without anyone polling it.
  if (core.platform.window) core.platform.window->set_input_shape(*shapes);
  return nullptr;
}

}  // namespace zuzu
