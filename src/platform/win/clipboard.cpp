#include "platform/win/clipboard.h"

#include <windows.h>

#include <cwchar>

#include "platform/win/win_text.h"

namespace zuzu::win {
namespace {

// Another program may hold the clipboard for a moment (a clipboard manager reading what was just
// copied): a few short tries, about 25 ms in all, before giving up for this poll.
constexpr int kOpenTries = 6;
constexpr DWORD kOpenPauseMs = 5;

bool open_clipboard() {
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(kOpenPauseMs);
  }
  return false;
}

// Closed while this thread impersonates the anonymous token, so that no clipboard-history or
// cloud-clipboard listener notified by the close learns who read it. Wine has no anonymous token;
// the clipboard is closed all the same.
void close_clipboard() {
  const bool impersonating = ImpersonateAnonymousToken(GetCurrentThread()) != 0;
  CloseClipboard();
  if (impersonating) RevertToSelf();
}

std::optional<SecretBuffer> read_open_clipboard() {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return std::nullopt;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (!data) return std::nullopt;
  const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
  if (!text) return std::nullopt;
  // The handle's size, not a terminator, bounds the read: another program's data need not end
  // in one. The text ends at its first NUL.
  const std::size_t units = GlobalSize(data) / sizeof(wchar_t);
  const wchar_t* end = std::wmemchr(text, L'\0', units);
  const std::size_t length = end ? static_cast<std::size_t>(end - text) : units;
  auto out = narrow_secret(std::wstring_view(text, length));
  GlobalUnlock(data);
  return out;
}

}  // namespace

std::optional<SecretBuffer> WindowsClipboard::read_text() {
  if (!open_clipboard()) return std::nullopt;
  auto text = read_open_clipboard();
  close_clipboard();
  return text;
}

}  // namespace zuzu::win
