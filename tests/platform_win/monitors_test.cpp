// The screen list from EnumDisplayMonitors on the test desktop (scripts/with-desktop's one
// 1920 × 1080 screen).
#include <gtest/gtest.h>

#include "desktop.h"
#include "platform/win/monitors.h"

namespace zuzu::win {
namespace {

TEST(WindowsMonitors, ListsTheDesktopsScreenWithItsWorkAreaAndThePrimaryOrigin) {
  ZUZU_NEEDS_DESKTOP();
  const MonitorList list = WindowsMonitors().list();
  ASSERT_EQ(list.monitors.size(), 1u);
  const Monitor& screen = list.monitors[0];
  EXPECT_EQ(screen.frame, (Rect{0, 0, 1920, 1080}));
  EXPECT_FALSE(screen.name.empty()) << "Windows names each display (\\\\.\\DISPLAY1)";
  EXPECT_EQ(screen.scale, 1);
  // The work area lies within the screen (a taskbar may take its part).
  EXPECT_GE(screen.work.x, screen.frame.x);
  EXPECT_GE(screen.work.y, screen.frame.y);
  EXPECT_LE(screen.work.x + screen.work.w, screen.frame.x + screen.frame.w);
  EXPECT_LE(screen.work.y + screen.work.h, screen.frame.y + screen.frame.h);
  EXPECT_GT(screen.work.w * screen.work.h, 0);
  ASSERT_TRUE(list.primary_origin.has_value());
  EXPECT_EQ(*list.primary_origin, std::pair(0.0, 0.0));
}

}  // namespace
}  // namespace zuzu::win
