#pragma once
// Tests of windows, dialogs and the notification area need a desktop: under Wine an X display
// (scripts/windows-check runs them inside scripts/with-desktop). Without one they are skipped,
// saying so.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

namespace zuzu::win::testing {

inline bool has_desktop() { return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 1; }

#define ZUZU_NEEDS_DESKTOP()                                                   \
  if (!::zuzu::win::testing::has_desktop())                                   \
  GTEST_SKIP() << "needs a desktop: run inside scripts/with-desktop"

// The top-level window with this title, waited for up to `timeout`.
inline HWND wait_for_window(const std::wstring& title,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (HWND window = FindWindowW(nullptr, title.c_str())) return window;
    Sleep(10);
  }
  return nullptr;
}

// The taskbar's window, which Wine's desktop process makes once its first window is shown: the
// notification area takes icons only from then on.
inline bool wait_for_taskbar(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (FindWindowW(L"Shell_TrayWnd", nullptr)) return true;
    Sleep(20);
  }
  return false;
}

}  // namespace zuzu::win::testing
