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

}  // namespace
}  // namespace zuzu
