// The confirmation dialog on the test desktop: its buttons as given, and which ways of ending it
// accept.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <future>
#include <string>
#include <vector>

#include "desktop.h"
#include "platform/win/dialogs.h"
#include "platform/win/win_text.h"

namespace zuzu::win {
namespace {

struct Button {
  std::wstring text;
  bool is_default = false;
};

std::vector<Button> buttons_of(HWND dialog) {
  std::vector<Button> found;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM user) -> BOOL {
        wchar_t type[32] = {}, text[128] = {};
        GetClassNameW(child, type, 32);
        if (std::wstring(type) != L"Button") return TRUE;
        GetWindowTextW(child, text, 128);
        const auto style = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
        reinterpret_cast<std::vector<Button>*>(user)->push_back({text, style == BS_DEFPUSHBUTTON});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A key press as the dialog's thread gets it from the keyboard: to the control with the focus.
void press_key(HWND dialog, WPARAM key) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  HWND target = info.hwndFocus ? info.hwndFocus : dialog;
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

TEST(TaskDialogs, ShowsTheTwoButtonsWithCancelTheDefaultAndOnlyTheFirstAccepts) {
  ZUZU_NEEDS_DESKTOP();
  const struct {
    const char* name;
    void (*end)(HWND dialog);
    bool accepted;
  } cases[] = {
      {"the first button", [](HWND d) { SendMessageW(d, TDM_CLICK_BUTTON, kAcceptButton, 0); },
       true},
      {"the second button", [](HWND d) { SendMessageW(d, TDM_CLICK_BUTTON, kCancelButton, 0); },
       false},
      {"Enter, as it opened", [](HWND d) { press_key(d, VK_RETURN); }, false},
      // Escape is left out: Wine's task dialog ignores the IDCANCEL it stands for (a posted key
      // or command alike), so only Windows itself can show it declines.
      {"the close box", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }, false},
  };
  int round = 0;
  for (const auto& c : cases) {
    const std::string title = "Send 0.5 SOL? " + std::to_string(++round);
    auto answer = std::async(std::launch::async, [&] {
      return TaskDialogs().confirm(title, "To 7xKX…gAsU, a trusted address.", "Send \xE2\x86\x92",
                                   "Keep it");
    });
    HWND dialog = testing::wait_for_window(widen(title));
    ASSERT_NE(dialog, nullptr) << c.name;
    // The window comes before its controls.
    std::vector<Button> buttons;
    for (int i = 0; i < 500 && buttons.size() < 2; ++i) {
      Sleep(10);
      buttons = buttons_of(dialog);
    }
    std::vector<std::wstring> texts;
    std::wstring default_text;
    for (const auto& b : buttons) {
      texts.push_back(b.text);
      if (b.is_default) default_text = b.text;
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Send \u2192", L"Keep it"})) << c.name;
    EXPECT_EQ(default_text, L"Keep it") << c.name;
    c.end(dialog);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
    EXPECT_EQ(answer.get(), c.accepted) << c.name;
  }
}

}  // namespace
}  // namespace zuzu::win
