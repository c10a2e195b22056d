#include "platform/win/monitors.h"

#include <windows.h>
#include <shellscalingapi.h>

#include "platform/win/win_text.h"

namespace zuzu::win {
namespace {

Rect to_rect(const RECT& r) {
  return {static_cast<double>(r.left), static_cast<double>(r.top),
          static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
}

double scale_of(HMONITOR monitor) {
  UINT dpi_x = 0, dpi_y = 0;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) {
    return 1;
  }
  return dpi_x / 96.0;
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM user) {
  auto& list = *reinterpret_cast<MonitorList*>(user);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;  // gone meanwhile: the rest still count
  list.monitors.push_back(
      {narrow(info.szDevice), scale_of(monitor), to_rect(info.rcMonitor), to_rect(info.rcWork)});
  return TRUE;
}

}  // namespace

MonitorList WindowsMonitors::list() {
  MonitorList list;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
  // The primary display is the one holding the desktop's origin.
  if (HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(primary, &info)) {
      list.primary_origin = std::pair(static_cast<double>(info.rcMonitor.left),
                                      static_cast<double>(info.rcMonitor.top));
    }
  }
  return list;
}

}  // namespace zuzu::win
