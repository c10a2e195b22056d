// The link opener: what explorer.exe is given, which links are refused before anything starts,
// and a real start through CreateProcessW.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "platform/win/browser_opener.h"

namespace zuzu::win {
namespace {

TEST(ExplorerOpener, PassesAWebLinkAsOneQuotedArgument) {
  const ExplorerOpener opener;
  const char* accepted[] = {
      "https://etherscan.io/tx/0x9fc76417374aa880d4449a1f7f31ec597f00b1f6f3dd2d66f4c9c6c445836d8b",
      "https://solscan.io/tx/5h6xBEauJ3PK6SWCZ1PGjBvj8vDdWG3KpwATGy1ARAXFSDwt8GFXM7W5Ncn16wmqok",
      "http://localhost:8080/a?b=c&d=%22e%22#f",
  };
  for (const char* url : accepted) {
    const auto line = opener.command_line(url);
    ASSERT_TRUE(line.has_value()) << url;
    EXPECT_EQ(*line, L"explorer.exe \"" + std::wstring(url, url + std::strlen(url)) + L"\"");
  }
}

TEST(ExplorerOpener, RefusesWhatExplorerCouldReadAsMoreThanALink) {
  const ExplorerOpener opener;
  const struct {
    const char* name;
    std::string url;
  } refused[] = {
      {"a quote ends the argument", "https://x.io/\" /select,C:\\Windows"},
      {"a space", "https://x.io/a b"},
      {"a switch", "/select,C:\\Windows\\notepad.exe"},
      {"a local file", "file:///C:/Windows/notepad.exe"},
      {"a program path", "C:\\Windows\\notepad.exe"},
      {"another scheme", "javascript:alert(1)"},
      {"a control character", "https://x.io/\n/e"},
      {"non-ASCII", "https://x.io/\xC3\xA9"},
      {"empty", ""},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(opener.command_line(c.url).has_value()) << c.name;
    EXPECT_FALSE(ExplorerOpener(L"C:\\does-not-exist.exe").open(c.url).has_value()) << c.name;
  }
}

TEST(ExplorerOpener, StartsTheProgramWithoutWaitingOrTellsWhyNot) {
  // A stand-in that looks for a file of that name, quietly, and exits: the real explorer.exe
  // would start a browser.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_TRUE(ExplorerOpener(std::wstring(system) + L"\\where.exe")
                  .open("https://korvalle.trade/account")
                  .has_value());
  const auto missing = ExplorerOpener(L"C:\\does-not-exist.exe").open("https://korvalle.trade/");
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().empty()) << "the system's own text";
}

}  // namespace
}  // namespace zuzu::win
