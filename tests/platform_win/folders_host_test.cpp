// Where the preferences live and what the machine is called, from the real known folder and the
// process's environment.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "platform/win/app_folders.h"
#include "platform/win/host_info.h"

namespace zuzu::win {
namespace {

TEST(PreferencesFolder, IsTheProgramsFolderInRoamingAppData) {
  const auto folder = preferences_folder();
  ASSERT_TRUE(folder.has_value()) << folder.error();
  wchar_t* roaming = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming), S_OK);
  EXPECT_EQ(*folder, std::filesystem::path(roaming) / L"trade.korvalle.zuzu");
  CoTaskMemFree(roaming);
}

// Sets (or, with nullopt, removes) an environment variable for one test and puts it back after.
class Variable {
 public:
  Variable(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
    wchar_t old[512];
    const DWORD length = GetEnvironmentVariableW(name, old, 512);
    if (length > 0 && length < 512) old_ = std::wstring(old, length);
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~Variable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(HostName, IsHostnameThenComputernameThenPc) {
  const struct {
    const char* name;
    std::optional<std::wstring> hostname, computername;
    std::string expected;
  } cases[] = {
      {"HOSTNAME first", L"desk-7", L"OFFICE-PC", "desk-7"},
      {"an empty HOSTNAME does not count", L"", L"OFFICE-PC", "OFFICE-PC"},
      {"no HOSTNAME", std::nullopt, L"OFFICE-PC", "OFFICE-PC"},
      {"a name outside the ANSI code page", std::nullopt, L"B\u00dcRO-\u732b", "B\xC3\x9CRO-\xE7\x8C\xAB"},
      {"neither", std::nullopt, std::nullopt, "PC"},
      {"both empty", L"", L"", "PC"},
  };
  for (const auto& c : cases) {
    Variable hostname(L"HOSTNAME", c.hostname), computername(L"COMPUTERNAME", c.computername);
    EXPECT_EQ(WindowsHostInfo().host_name(), c.expected) << c.name;
  }
  EXPECT_EQ(WindowsHostInfo().platform_word(), "windows");
}

}  // namespace
}  // namespace zuzu::win
