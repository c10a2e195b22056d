/*
 * Divides each monitor's rectangles by that monitor's own scale and wraps them as JSON records,
 * asking the platform for the list on every cmd_screens call. A frame 3840 wide at scale 2 comes
 * out as 1920.
 */
#include "core/desktop/screens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/base/core.h"

namespace zuzu {
namespace {

// JSON has no way to write NaN or infinity, so null stands in for them.
json number_or_null(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json logical_rect(const Rect& r, double scale) {
  return json{{"x", number_or_null(r.x / scale)},
              {"y", number_or_null(r.y / scale)},
              {"w", number_or_null(r.w / scale)},
              {"h", number_or_null(r.h / scale)}};
}

}  // namespace

json screen_records(const MonitorList& list) {
  json records = json::array();
  for (std::size_t i = 0; i < list.monitors.size(); ++i) {
    const Monitor& m = list.monitors[i];
    // A factor below 0.5 (or an unreadable one) would blow the page's layout up; NaN fails the
    // comparison and is clamped too.
    const double scale = m.scale >= 0.5 ? m.scale : 0.5;
    // Origins are compared exactly and before scaling. Without a primary origin no record is
    // marked, and two monitors with the same origin would both be.
    const bool primary = list.primary_origin && list.primary_origin->first == m.frame.x &&
                         list.primary_origin->second == m.frame.y;
    records.push_back(json{
        {"id", m.name.empty() ? "display-" + std::to_string(i) : m.name},
        {"scale", number_or_null(scale)},
        {"primary", primary},
        {"frame", logical_rect(m.frame, scale)},
        {"work", logical_rect(m.work, scale)},
    });
  }
  return records;
}

Result cmd_screens(Core& core, const Args&) {
  // No monitor source gives an empty list rather than an error.
  if (!core.platform.monitors) return json::array();
  return screen_records(core.platform.monitors->list());
}

}  // namespace zuzu
