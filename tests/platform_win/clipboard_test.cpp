// The clipboard reader against Wine's real clipboard: what another program put there, in the
// forms programs really leave it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win/clipboard.h"

namespace zuzu::win {
namespace {

// Puts `units` UTF-16 units on the clipboard as CF_UNICODETEXT, exactly as given: with or without
// a terminator, so the reader's bound is tested too.
void put_units(const std::wstring& units) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(units.size(), 1) * 2);
  std::memcpy(GlobalLock(memory), units.data(), units.size() * 2);
  GlobalUnlock(memory);
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, memory));
  CloseClipboard();
}

void put_other_format() {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const UINT format = RegisterClipboardFormatW(L"ZuzuTestBytes");
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_TRUE(SetClipboardData(format, memory));
  CloseClipboard();
}

TEST(WindowsClipboard, ReadsUnicodeTextAsUtf8UpToItsFirstNul) {
  const struct {
    const char* name;
    std::wstring units;
    std::string expected;
  } cases[] = {
      {"an address", std::wstring(L"0x52908400098527886E0F7030069857D2E4169EE7") + L'\0',
       "0x52908400098527886E0F7030069857D2E4169EE7"},
      {"outside the BMP (a surrogate pair)", std::wstring(L"\U0001F34C ok") + L'\0',
       "\xF0\x9F\x8D\x8C ok"},
      {"text after a NUL is not read", std::wstring(L"first\0second\0", 13), "first"},
      {"empty text", std::wstring(1, L'\0'), ""},
  };
  WindowsClipboard clipboard;
  for (const auto& c : cases) {
    put_units(c.units);
    const auto text = clipboard.read_text();
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(text->view(), c.expected) << c.name;
  }
  // Without a terminator the handle's size bounds the read. (Wine ends such text with a NUL in
  // place of its last unit; Windows hands the data over as it was put.)
  put_units(L"abc");
  const auto unended = clipboard.read_text();
  ASSERT_TRUE(unended.has_value());
  EXPECT_TRUE(std::string("abc").starts_with(unended->view())) << unended->view();
  EXPECT_GE(unended->size(), 2u);
}

TEST(WindowsClipboard, ReadsNoneWithoutTextOrWhileAnotherProgramHoldsIt) {
  WindowsClipboard clipboard;
  put_other_format();
  EXPECT_FALSE(clipboard.read_text().has_value()) << "no text format";

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(clipboard.read_text().has_value()) << "an empty clipboard";

  // Held open by another window, as a clipboard manager does while it reads: the reader gives
  // up after its few short tries rather than block the UI thread.
  put_units(std::wstring(L"held") + L'\0');
  std::atomic<bool> opened = false, release = false;
  std::thread holder([&] {
    HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    if (window && OpenClipboard(window)) {
      opened = true;
      while (!release) Sleep(1);
      CloseClipboard();
    }
    if (window) DestroyWindow(window);
    opened = true;
  });
  while (!opened) Sleep(1);
  ASSERT_TRUE(GetOpenClipboardWindow() != nullptr) << "the holder has it";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(clipboard.read_text().has_value()) << "a clipboard held open";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  release = true;
  holder.join();
  EXPECT_EQ(clipboard.read_text()->view(), "held") << "read again once released";
}

}  // namespace
}  // namespace zuzu::win
