#include "platform/win/host_info.h"

#include <windows.h>

#include "platform/win/win_text.h"

namespace zuzu::win {
namespace {

// Read wide: a machine's name may be outside the ANSI code page that getenv converts to.
std::wstring variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size <= 1) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

}  // namespace

std::string WindowsHostInfo::host_name() {
  for (const wchar_t* name : {L"HOSTNAME", L"COMPUTERNAME"}) {
    if (auto value = variable(name); !value.empty()) return narrow(value);
  }
  return "PC";
}

}  // namespace zuzu::win
