// The shell's watch over the desktop while the page sleeps: a changed screen list and a newly
// copied address each reach the page as one event, and nothing else does.
#include <gtest/gtest.h>

#include "core/desktop/desktop_watch.h"
#include "core/desktop/screens.h"
#include "core/security/labels.h"
#include "core/vault/vault.h"
#include "desktop/desktop_fixture.h"

namespace zuzu {
namespace {

constexpr const char* kEvm = "0xAbCdEf0123456789aBcDeF0123456789AbCdEF01";

MonitorList one_screen(double work_h) {
  MonitorList list;
  list.monitors.push_back(Monitor{"HDMI-1", 1, {0, 0, 1920, 1080}, {0, 0, 1920, work_h}});
  list.primary_origin = std::pair{0.0, 0.0};
  return list;
}

struct WatchFixture : testing::DesktopFixture {
  std::vector<json> told(const std::string& name) const {
    std::vector<json> out;
    for (const auto& [n, payload] : fake.events()) {
      if (n == name) out.push_back(payload);
    }
    return out;
  }
  // A PIN set over a device token waiting in the store: the vault holds the token, she is linked.
  void link_and_unlock() {
    const std::string token =
        std::string(labels::kDeviceTokenPrefix) +
        std::string(labels::kDeviceTokenSize - labels::kDeviceTokenPrefix.size(), 'x');
    ASSERT_TRUE(fake.write(vault::kDeviceTokenEntry, token));
    unlock_with_new_vault();
  }
};

TEST(DesktopWatch, TellsAChangedScreenListOnceAndNothingElse) {
  WatchFixture f;
  f.fake.set_monitors(one_screen(1040));
  DesktopWatch watch(*f.core);
  for (int i = 0; i < 4; ++i) watch.tick();
  EXPECT_TRUE(f.told("screens").empty()) << "the screens it started with are not news";

  f.fake.set_monitors(one_screen(1000));  // a panel grew
  watch.tick();
  EXPECT_TRUE(f.told("screens").empty()) << "the screens are read every other tick (3 s)";
  watch.tick();
  const auto told = f.told("screens");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], screen_records(one_screen(1000)));
  for (int i = 0; i < 4; ++i) watch.tick();
  EXPECT_EQ(f.told("screens").size(), 1u);

  f.fake.set_monitors(MonitorList{});  // nothing enumerable: told as it is, the page keeps its list
  watch.tick();
  watch.tick();
  ASSERT_EQ(f.told("screens").size(), 2u);
  EXPECT_EQ(f.told("screens")[1], json::array());
}

TEST(DesktopWatch, TellsANewlyCopiedAddressOnlyWhenLinkedOpenAndAllowed) {
  WatchFixture f;
  DesktopWatch watch(*f.core);
  f.fake.set_clipboard(kEvm);
  f.core->prefs.update([](Prefs& p) { p.clipboard = true; });
  watch.tick();
  EXPECT_TRUE(f.told("clipboard").empty()) << "not set up, not linked";

  f.link_and_unlock();
  f.core->prefs.update([](Prefs& p) { p.clipboard = false; });
  watch.tick();
  EXPECT_TRUE(f.told("clipboard").empty()) << "the preference is off";
  f.core->prefs.update([](Prefs& p) { p.clipboard = true; });
  f.core->paused = true;
  watch.tick();
  EXPECT_TRUE(f.told("clipboard").empty()) << "paused";
  f.core->paused = false;

  watch.tick();
  const auto told = f.told("clipboard");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (json{{"kind", "evm"}, {"address", kEvm}}));
  for (int i = 0; i < 3; ++i) watch.tick();
  EXPECT_EQ(f.told("clipboard").size(), 1u) << "the same address is offered once";

  f.fake.set_clipboard("no address here");
  watch.tick();
  EXPECT_EQ(f.told("clipboard").size(), 1u);
}

}  // namespace
}  // namespace zuzu
