// The tray and quick menus, the pause flag and the tray icon, on the fake platform.
#include <gtest/gtest.h>

#include "core/app/startup.h"
#include "core/desktop/desktop_prefs.h"
#include "core/desktop/menus.h"
#include "core/desktop/tray_icon.h"
#include "desktop_fixture.h"

namespace zuzu {
namespace {

using testing::DesktopFixture;

const char* kAddress = "0x1234567890abcdef1234567890abcdef1234abcd";

json texts(const std::vector<MenuItem>& items) {
  json list = json::array();
  for (const auto& item : items) {
    list.push_back(item.id.empty() ? json("-")
                                   : json::array({item.id, item.text, item.accelerator,
                                                  item.enabled}));
  }
  return list;
}

const MenuItem* find(const std::vector<MenuItem>& items, const std::string& id) {
  for (const auto& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

TEST(TrayMenu, ItemsTextsAndAccelerators) {
  DesktopFixture f;
  build_tray_menu(*f.core);
  EXPECT_EQ(texts(f.fake.tray()), json::parse(R"([
    ["toggle", "Hide Zuzu", "", true],
    ["pause", "Pause", "", true],
    ["lock", "Lock Zuzu", "CmdOrCtrl+L", true],
    "-",
    ["quit", "Quit Zuzu", "CmdOrCtrl+Q", true]])"));
}

TEST(QuickMenu, ItemsByState) {
  QuickMenuState locked;
  EXPECT_EQ(texts(quick_menu_items(locked)), json::parse(R"([
    ["qm_chat", "Open Zuzu", "", true],
    ["qm_scan", "Scan copied address", "", false],
    ["qm_pause", "Pause", "", true],
    ["qm_lock", "Lock Zuzu", "CmdOrCtrl+L", false],
    ["qm_settings", "Settings…", "", true],
    ["qm_hide", "Hide Zuzu", "", true],
    "-",
    ["qm_quit", "Quit Zuzu", "", true]])"));

  QuickMenuState open{true, true, true, std::string(kAddress)};
  const auto items = quick_menu_items(open);
  EXPECT_EQ(find(items, "qm_chat")->text, "Open chat");
  EXPECT_EQ(find(items, "qm_scan")->text, "Scan copied 0x1234…abcd");
  EXPECT_TRUE(find(items, "qm_scan")->enabled);
  EXPECT_EQ(find(items, "qm_pause")->text, "Resume");
  EXPECT_TRUE(find(items, "qm_lock")->enabled);

  // Linked but locked: an address on the clipboard is not offered.
  QuickMenuState linked_locked{true, false, false, std::string(kAddress)};
  EXPECT_FALSE(find(quick_menu_items(linked_locked), "qm_scan")->enabled);
  EXPECT_EQ(find(quick_menu_items(linked_locked), "qm_chat")->text, "Open chat");
}

TEST(QuickMenu, CommandReflectsTheLockAndTheClipboard) {
  DesktopFixture f;
  f.fake.set_clipboard(kAddress);
  ASSERT_TRUE(f.call("quick_menu"));
  EXPECT_FALSE(find(f.fake.quick_menu(), "qm_lock")->enabled);
  f.unlock_with_new_vault();
  ASSERT_TRUE(f.call("quick_menu"));
  EXPECT_TRUE(find(f.fake.quick_menu(), "qm_lock")->enabled);
  // Not linked: no scan offer even while unlocked.
  EXPECT_FALSE(find(f.fake.quick_menu(), "qm_scan")->enabled);
}

TEST(Menus, PauseFromTheTrayReachesEveryone) {
  DesktopFixture f;
  build_tray_menu(*f.core);
  handle_menu_event(*f.core, "pause");
  EXPECT_EQ(find(f.fake.tray(), "pause")->text, "Resume");
  ASSERT_TRUE(f.call("quick_menu"));
  EXPECT_EQ(find(f.fake.quick_menu(), "qm_pause")->text, "Resume");
  const auto events = f.fake.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (std::pair<std::string, json>{"paused", true}));

  handle_menu_event(*f.core, "qm_pause");
  EXPECT_EQ(find(f.fake.tray(), "pause")->text, "Pause");
  EXPECT_EQ(f.fake.events().back(), (std::pair<std::string, json>{"paused", false}));
}

TEST(Menus, HideFromQuickMenuThenShowFromTray) {
  DesktopFixture f;
  build_tray_menu(*f.core);
  f.fake.set_visible(true);
  handle_menu_event(*f.core, "qm_hide");
  EXPECT_FALSE(f.fake.visible());
  EXPECT_EQ(find(f.fake.tray(), "toggle")->text, "Show Zuzu");
  handle_menu_event(*f.core, "toggle");
  EXPECT_TRUE(f.fake.visible());
  EXPECT_EQ(find(f.fake.tray(), "toggle")->text, "Hide Zuzu");
  handle_menu_event(*f.core, "toggle");
  EXPECT_FALSE(f.fake.visible());
  EXPECT_EQ(find(f.fake.tray(), "toggle")->text, "Show Zuzu");
}

TEST(Menus, ShowFromTheTrayComesAtOnceWhileSheStepsAside) {
  DesktopFixture f;
  start_desktop_prefs(*f.core);
  build_tray_menu(*f.core);
  f.fake.show();
  const auto toggle = [&] { return find(f.fake.tray(), "toggle")->text; };

  f.fake.set_fullscreen(true);
  ASSERT_FALSE(f.fake.visible());
  EXPECT_EQ(toggle(), "Show Zuzu");
  handle_menu_event(*f.core, "toggle");
  EXPECT_TRUE(f.fake.visible());
  EXPECT_EQ(toggle(), "Hide Zuzu");
  // The next fullscreen window has her step aside again.
  f.fake.set_fullscreen(false);
  f.fake.set_fullscreen(true);
  EXPECT_FALSE(f.fake.visible());

  // Hidden by the user first, she is asked for the same way, and stays hidden after the
  // fullscreen window leaves when she was not.
  handle_menu_event(*f.core, "qm_hide");
  handle_menu_event(*f.core, "toggle");
  EXPECT_TRUE(f.fake.visible());
  handle_menu_event(*f.core, "qm_hide");
  f.fake.set_fullscreen(false);
  EXPECT_FALSE(f.fake.visible());
  EXPECT_EQ(toggle(), "Show Zuzu");
}

TEST(Menus, OpenScanLockAndQuit) {
  DesktopFixture f;
  handle_menu_event(*f.core, "qm_chat");
  handle_menu_event(*f.core, "qm_settings");
  f.fake.set_clipboard(kAddress);
  handle_menu_event(*f.core, "qm_scan");  // locked: nothing
  f.unlock_with_new_vault();
  f.fake.set_clipboard("no address here");
  handle_menu_event(*f.core, "qm_scan");  // the clipboard changed since: nothing
  f.fake.set_clipboard(std::string("  ") + kAddress + "\n");
  handle_menu_event(*f.core, "qm_scan");
  handle_menu_event(*f.core, "chat");  // not a menu id
  std::vector<std::pair<std::string, json>> seen;
  for (const auto& e : f.fake.events()) {
    if (e.first != "lock") seen.push_back(e);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, json>>{
                      {"open", "chat"}, {"open", "settings"}, {"scan", kAddress}}));

  handle_menu_event(*f.core, "qm_lock");
  EXPECT_TRUE(f.call("lock_state")->at("locked").get<bool>());
  handle_menu_event(*f.core, "quit");
  handle_menu_event(*f.core, "qm_quit");
  EXPECT_EQ(f.fake.quits(), (std::vector<int>{0, 0}));
}

TEST(TrayIcon, TheStandingSpriteInTwoPixelCells) {
  const Image icon = tray_icon_image();
  ASSERT_EQ(icon.width, 48);
  ASSERT_EQ(icon.height, 48);
  auto pixel = [&](int x, int y) {
    const auto* p = &icon.rgba[(y * 48 + x) * 4];
    return (std::uint32_t(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
  };
  int opaque = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const std::uint32_t c = pixel(x, y);
      EXPECT_TRUE((c >> 24) == 0 || (c >> 24) == 0xFF);
      if (c >> 24) ++opaque;
      if (x < 8 || x >= 40) {
        EXPECT_EQ(c, 0u) << "margin at " << x << "," << y;
      }
    }
  }
  int cells = 0;
  for (auto c : standing_sprite_cells()) cells += c ? 1 : 0;
  EXPECT_EQ(opaque, cells * 4);
  // Stem (column 10, row 2 is 'b'), an eye's white (6,10), an arm (3,13), a foot (6,23).
  EXPECT_EQ(pixel(8 + 10 * 2, 2 * 2), 0xFFa26d3fu);
  EXPECT_EQ(pixel(8 + 6 * 2 + 1, 10 * 2 + 1), 0xFFfffffdu);
  EXPECT_EQ(pixel(8 + 3 * 2, 13 * 2), 0xFF000000u);
  EXPECT_EQ(pixel(8 + 6 * 2, 23 * 2), 0xFF000000u);
  EXPECT_EQ(pixel(8 + 0, 0), 0u);
}

TEST(ShowFallback, ShowsAWindowThePageNeverShowedButLeavesAUserHideAlone) {
  for (const bool page_ready : {false, true}) {
    SCOPED_TRACE(page_ready ? "page ready, then hidden from the tray" : "page never ready");
    DesktopFixture f;
    ASSERT_TRUE(run_setup_step(*f.core));
    if (page_ready) {
      ASSERT_TRUE(f.call("ready"));
      EXPECT_TRUE(f.fake.visible());
      handle_menu_event(*f.core, "toggle");
      EXPECT_FALSE(f.fake.visible());
    }
    f.clock.advance(4000);
    EXPECT_EQ(f.fake.visible(), !page_ready);
  }
}

}  // namespace
}  // namespace zuzu
