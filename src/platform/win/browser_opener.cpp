#include "platform/win/browser_opener.h"

#include <windows.h>

#include "platform/win/win_text.h"

namespace zuzu::win {
namespace {

std::wstring system_explorer() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"C:\\Windows\\explorer.exe";
  return std::wstring(folder, length) + L"\\explorer.exe";
}

// A Windows program gets one command line, which it splits itself; explorer.exe also reads
// switches ("/select,", "/root,"). So a link is passed only when it cannot be read as anything
// but one quoted web address: http(s), printable ASCII without quotes or spaces. The core's
// links (explorer pages, the account page) are all of that form.
bool plain_web_link(std::string_view url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '"') return false;
  }
  return true;
}

}  // namespace

ExplorerOpener::ExplorerOpener(std::wstring program)
    : program_(program.empty() ? system_explorer() : std::move(program)) {}

std::expected<std::wstring, std::string> ExplorerOpener::command_line(
    const std::string& url) const {
  if (!plain_web_link(url)) return std::unexpected("not a web link");
  return L"explorer.exe \"" + widen(url) + L"\"";
}

std::expected<void, std::string> ExplorerOpener::open(const std::string& url) {
  auto line = command_line(url);
  if (!line) return std::unexpected(line.error());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The program by its full path (no search of the current folder or PATH) and no shell between:
  // the link reaches it as the one argument it is.
  if (!CreateProcessW(program_.c_str(), line->data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return std::unexpected(error_text(GetLastError()));
  }
  // Not waited for.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace zuzu::win
