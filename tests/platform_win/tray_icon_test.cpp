// The notification-area icon on the test desktop: the menu the core asked for, the choice it
// reports, the icon's pixels, and the balloon fields cut where they may be.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform/win/tray_icon.h"

namespace zuzu::win {
namespace {

struct Shown {
  std::wstring text;
  bool separator = false, greyed = false;
  friend bool operator==(const Shown&, const Shown&) = default;
  friend void PrintTo(const Shown& s, std::ostream* out) {
    *out << (s.separator ? "separator" : std::string(s.text.begin(), s.text.end()))
         << (s.greyed ? " (greyed)" : "");
  }
};

std::vector<Shown> items_of(HMENU menu) {
  std::vector<Shown> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 256;
    GetMenuItemInfoW(menu, i, TRUE, &info);
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    // A separator reads as greyed on some systems, which says nothing about the menu.
    out.push_back({text, separator, !separator && (info.fState & MFS_GRAYED) != 0});
  }
  return out;
}

const std::vector<MenuItem> kTray = {
    {"toggle", "Hide Zuzu", "", true},
    {"pause", "Pause alerts", "CmdOrCtrl+P", true},
    {"", "", "", true},
    {"lock", "Lock now", "CmdOrCtrl+L", false},
    {"quit", "Quit", "", true},
};

TEST(TrayIcon, BuildsTheMenuAsAskedAndRelabelsAnItemKeepingItsAccelerator) {
  ZUZU_NEEDS_DESKTOP();
  ASSERT_TRUE(testing::wait_for_taskbar());
  TrayIcon tray("Zuzu");
  ASSERT_TRUE(tray.shown()) << "the shell took the icon";
  tray.set_tray(kTray);
  const std::vector<Shown> expected = {
      {L"Hide Zuzu"}, {L"Pause alerts\tCmdOrCtrl+P"}, {L"", true}, {L"Lock now\tCmdOrCtrl+L", false, true},
      {L"Quit"}};
  EXPECT_EQ(items_of(tray.tray_menu()), expected);

  tray.set_tray_text("pause", "Resume alerts");
  tray.set_tray_text("toggle", "Show Zuzu");
  tray.set_tray_text("no-such-item", "ignored");
  const auto relabelled = items_of(tray.tray_menu());
  EXPECT_EQ(relabelled[0].text, L"Show Zuzu");
  EXPECT_EQ(relabelled[1].text, L"Resume alerts\tCmdOrCtrl+P");

  // A new menu replaces the old one whole.
  tray.set_tray({{"quit", "Quit", "", true}});
  EXPECT_EQ(items_of(tray.tray_menu()), (std::vector<Shown>{{L"Quit"}}));
}

TEST(TrayIcon, ReportsTheChosenItemsId) {
  ZUZU_NEEDS_DESKTOP();
  ASSERT_TRUE(testing::wait_for_taskbar());
  TrayIcon tray("Zuzu");
  std::vector<std::string> chosen;
  tray.on_choice = [&](const std::string& id) { chosen.push_back(id); };
  tray.set_tray(kTray);
  // What TrackPopupMenuEx sends the icon's window when an item is clicked, for the tray's
  // "quit" (fourth command: separators take none) and a command id no menu has.
  const UINT quit = GetMenuItemID(tray.tray_menu(), 4);
  SendMessageW(tray.window(), WM_COMMAND, MAKEWPARAM(quit, 0), 0);
  SendMessageW(tray.window(), WM_COMMAND, MAKEWPARAM(999, 0), 0);
  EXPECT_EQ(chosen, (std::vector<std::string>{"quit"}));
}

TEST(TrayIcon, NotifiesAndTakesANewIcon) {
  ZUZU_NEEDS_DESKTOP();
  ASSERT_TRUE(testing::wait_for_taskbar());
  TrayIcon tray("Zuzu");
  ASSERT_TRUE(tray.shown());
  tray.notify("Filled: 2.5 SOL", "Your limit buy filled at $142.10.");
  Image icon{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 0xFF)};
  tray.set_tray_icon(icon);
  tray.set_tray_icon(Image{});  // empty: ignored, the last icon stays
}

TEST(TrayIcon, IconKeepsEachPixelsColourAndAlpha) {
  Image picture{2, 2, {255, 0, 0, 255,   0, 255, 0, 128,  //
                       0, 0, 255, 255,   0, 0, 0, 0}};
  HICON icon = make_icon(picture);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 2;
  format.bmiHeader.biHeight = -2;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::uint8_t bgra[16] = {};
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDIBits(screen, info.hbmColor, 0, 2, bgra, &format, DIB_RGB_COLORS), 2);
  ReleaseDC(nullptr, screen);
  const std::uint8_t expected[16] = {0, 0, 255, 255,   0, 255, 0, 128,  //
                                     255, 0, 0, 255,   0, 0, 0, 0};
  EXPECT_EQ(std::vector(bgra, bgra + 16), std::vector(expected, expected + 16));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  EXPECT_EQ(make_icon(Image{2, 2, {1, 2, 3}}), nullptr) << "pixels short of the size";
}

TEST(TrayIcon, FieldsAreCutWithinTheirSizeNeverInsideAPair) {
  const struct {
    const char* name;
    std::string text;
    std::size_t units;
    std::wstring expected;
  } cases[] = {
      {"fits", "Filled", 64, L"Filled"},
      {"cut to leave the terminator", "abcdef", 4, L"abc"},
      {"a pair that would be split is dropped whole", "ab\xF0\x9F\x8D\x8C", 4, L"ab"},
      {"a pair that fits stays", "a\xF0\x9F\x8D\x8C", 4, L"a\U0001F34C"},
      {"no room", "abc", 0, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_field(c.text, c.units), c.expected) << c.name;
}

}  // namespace
}  // namespace zuzu::win
