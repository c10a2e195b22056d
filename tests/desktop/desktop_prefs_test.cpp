// Start at login and stepping out of the way of fullscreen windows: the file, the commands and
// the window.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/desktop/autostart_entry.h"
#include "core/desktop/desktop_prefs.h"
#include "desktop_fixture.h"

namespace zuzu {
namespace {

using testing::DesktopFixture;

TEST(DesktopPrefsFile, ReadingRules) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"hideFullscreen":false})", false},
      {R"({ "other": 1, "hideFullscreen": true })", true},
      {R"({"hideFullscreen":0})", true},
      {R"({"hideFullscreen":false} x)", true},
      {"", true},
  };
  for (const auto& [text, hide] : cases)
    EXPECT_EQ(parse_desktop_prefs(text).hide_fullscreen, hide) << text;
  EXPECT_EQ(serialize_desktop_prefs({false}), R"({"hideFullscreen":false})");
}

json both(bool autostart, bool hide) {
  return {{"prefs", {{"autostart", autostart}, {"hideFullscreen", hide}}}};
}

TEST(SetDesktopPrefs, ChangesOnlyWhatDiffersAndKeepsIt) {
  DesktopFixture f;
  start_desktop_prefs(*f.core);
  EXPECT_EQ(*f.call("desktop_prefs"), (json{{"autostart", false}, {"hideFullscreen", true}}));

  // No secret is needed: neither choice reads or sends anything.
  EXPECT_EQ(*f.call("set_desktop_prefs", both(true, false)),
            (json{{"autostart", true}, {"hideFullscreen", false}}));
  EXPECT_TRUE(f.fake.enabled());
  std::ifstream in(f.config_dir / "desktop.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), R"({"hideFullscreen":false})");

  // The entry removed by hand reads as off, and changing the other choice does not restore it.
  f.fake.set_login_start(false);
  EXPECT_EQ(f.call("desktop_prefs")->at("autostart"), false);
  f.fake.fail_login_start("should not be asked");
  EXPECT_EQ(*f.call("set_desktop_prefs", both(false, true)),
            (json{{"autostart", false}, {"hideFullscreen", true}}));

  // A failed write is the answer, and nothing else changes.
  f.fake.fail_login_start("Zuzu can't start at login: Permission denied");
  EXPECT_EQ(f.call("set_desktop_prefs", both(true, false)).error(),
            "Zuzu can't start at login: Permission denied");
  EXPECT_EQ(*f.call("desktop_prefs"), (json{{"autostart", false}, {"hideFullscreen", true}}));

  // The next start reads the file.
  f.core->desktop_prefs.update([](DesktopPrefs& p) { p.hide_fullscreen = true; });
  std::ofstream(f.config_dir / "desktop.json") << R"({"hideFullscreen":false})";
  start_desktop_prefs(*f.core);
  EXPECT_FALSE(f.core->desktop_prefs.read().hide_fullscreen);
}

TEST(SetDesktopPrefs, ArgumentsAreChecked) {
  DesktopFixture f;
  EXPECT_FALSE(f.call("set_desktop_prefs", {{"prefs", {{"autostart", true}}}}));
  EXPECT_FALSE(
      f.call("set_desktop_prefs", {{"prefs", {{"autostart", 1}, {"hideFullscreen", true}}}}));
  EXPECT_FALSE(f.fake.enabled());
}

TEST(OutOfTheWay, AFullscreenWindowHidesHerWhileTheChoiceIsOn) {
  DesktopFixture f;
  start_desktop_prefs(*f.core);
  f.fake.show();
  f.fake.set_fullscreen(true);
  EXPECT_TRUE(f.fake.away());
  EXPECT_FALSE(f.fake.visible());  // so alerts go out as notifications
  // Turned off while a fullscreen window is up: she comes back at once; on again: away again.
  ASSERT_TRUE(f.call("set_desktop_prefs", both(false, false)));
  EXPECT_TRUE(f.fake.visible());
  ASSERT_TRUE(f.call("set_desktop_prefs", both(false, true)));
  EXPECT_FALSE(f.fake.visible());
  f.fake.set_fullscreen(false);
  EXPECT_FALSE(f.fake.away());
  EXPECT_TRUE(f.fake.visible());
}

TEST(AutostartEntry, ExecArgumentsFollowTheQuotingRules) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/zuzu", "/usr/bin/zuzu"},
      {"/opt/My Apps/zuzu", R"("/opt/My Apps/zuzu")"},
      {R"(/opt/a"b$c`d\e/zuzu)", R"("/opt/a\\"b\\$c\\`d\\\\e/zuzu")"},
      {"/opt/100%/zuzu", "/opt/100%%/zuzu"},
      {"/opt/it's/zuzu", R"("/opt/it's/zuzu")"},
      {"/opt/ü/zuzu", "/opt/ü/zuzu"},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(exec_argument(path), exec) << path;
}

TEST(AutostartEntry, RefusesWhatTheFormatCannotCarry) {
  auto entry = autostart_entry("/usr/bin/zuzu");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("\nExec=/usr/bin/zuzu\n"), std::string::npos);
  EXPECT_TRUE(entry->starts_with("[Desktop Entry]\nType=Application\n"));
  for (std::string_view bad :
       {std::string_view(""), std::string_view("/opt/a\nb"), std::string_view("/opt/\xff/zuzu")}) {
    EXPECT_FALSE(autostart_entry(bad)) << bad;
  }
}

// GLib and systemd's generator look the program up by its Exec word before turning "%%" back
// into "%", and systemd undoes one more level of backslashes: such an entry would start nothing.
TEST(AutostartEntry, RefusesAFolderTheDesktopsCannotStartFrom) {
  for (std::string_view bad : {"/opt/100%/zuzu", "/home/ann/%f/zuzu", R"(/opt/a\b/zuzu)"}) {
    auto entry = autostart_entry(bad);
    ASSERT_FALSE(entry) << bad;
    EXPECT_EQ(entry.error(), "Zuzu can't start at login from this folder");
  }
}

// The desktop's own settings switch an entry off inside the file rather than removing it.
TEST(AutostartEntry, ReadsAsStartingOnlyWhenNoSettingSwitchedItOff) {
  const std::string ours = *autostart_entry("/usr/bin/zuzu");
  const std::string without_enabled = ours.substr(0, ours.find("X-GNOME-Autostart-enabled"));
  const std::pair<std::string, bool> cases[] = {
      {ours, true},
      {ours + "Hidden=true\n", false},
      {ours + "Hidden = 1\r\n", false},
      {ours + "Hidden=yes\n", false},    // systemd's word for it
      {ours + "Hidden=maybe\n", false},  // systemd skips the file
      {ours + "Hidden=false\n", true},
      {without_enabled + "X-GNOME-Autostart-enabled=false\n", false},
      {without_enabled + "X-GNOME-Autostart-enabled=0\n", false},
      {without_enabled, true},
      // Twice: either value switching it off is enough.
      {ours + "Hidden=true\nHidden=false\n", false},
      // Only the entry's own group counts; comments are not keys.
      {ours + "#Hidden=true\n[Desktop Action x]\nHidden=true\n", true},
      {"[Desktop Action x]\nExec=/usr/bin/zuzu\n", false},
      {"", false},
      {"[Desktop Entry]\nType=Application\nExec=\n", false},
  };
  for (const auto& [text, starts] : cases) EXPECT_EQ(autostart_entry_starts(text), starts) << text;
}

}  // namespace
}  // namespace zuzu
