// Her stage between the page's wishes, the core's lock and pause, her surface and the window: what
// the page may tell her, how her walk moves the window and tells the page, and what the pointer on
// her becomes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/character/glow.h"
#include "core/desktop/character_stage.h"
#include "desktop/desktop_fixture.h"

namespace zuzu {
namespace {

using character::Button;
using character::Gesture;

struct FakeSurface final : CharacterSurface {
  void present(const Image& picture, int left, int top) override {
    ++presented;
    width = picture.width;
    at = {left, top};
  }
  void shift(int left, int top) override {
    ++shifted;
    at = {left, top};
  }
  void place(const Rect& logical) override { placed = logical; }
  void show() override {}
  void hide() override {}
  [[nodiscard]] int scale() const override { return scale_factor; }
  void pace(int s) override { steps = s; }

  int presented = 0, shifted = 0, width = 0, scale_factor = 1, steps = 1;
  std::pair<int, int> at;
  std::optional<Rect> placed;
};

struct StageFixture : testing::DesktopFixture {
  StageFixture() : stage(*core, surface) { core->character = &stage; }
  ~StageFixture() { core->character = nullptr; }

  // Her box at the bottom right of a 1920 × 1040 work area, her window her box alone.
  void stand_at(double x) {
    fake.set_rect({x, 912, 84, 128});
    ASSERT_TRUE(call("character", {{"set",
                                    {{"box", {{"x", x}, {"y", 912}, {"w", 84}, {"h", 128}}},
                                     {"work", {{"x", 0}, {"y", 0}, {"w", 1920}, {"h", 1040}}},
                                     {"at", {{"x", 0}, {"y", 0}}},
                                     {"popups", false},
                                     {"popup", nullptr}}}}));
  }

  std::vector<json> events_named(const std::string& name) const {
    std::vector<json> out;
    for (const auto& [n, payload] : fake.events()) {
      if (n == name) out.push_back(payload);
    }
    return out;
  }

  FakeSurface surface;
  CharacterStage stage;
};

TEST(CharacterStage, RefusesAWishWholeAndKeepsWhatShowed) {
  StageFixture f;
  const struct {
    json wish;
    const char* says;
  } cases[] = {
      {json::array(), "expected a map"},
      {{{"mood", "grumpy"}}, "invalid args `mood` for command `character`: unknown mood"},
      {{{"mood", "happy"}, {"ms", "long"}}, "`ms`"},
      {{{"light", "yes"}}, "`light`"},
      {{{"box", {{"x", 1}, {"y", 2}, {"w", 84}}}}, "`box`"},
      {{{"popup", {{"side", "behind"}, {"rect", {{"x", 0}, {"y", 0}, {"w", 9}, {"h", 9}}}}}}, "`popup`"},
      {{{"outfit", {{"hat", 3}}}}, "`outfit`"},
      {{{"at", {{"x", nullptr}, {"y", 0}}}}, "`at`"},
  };
  for (const auto& c : cases) {
    json wish = c.wish;
    // a good mood beside the bad member must not apply either
    if (wish.is_object() && !wish.contains("mood")) wish["mood"] = "hype";
    const Result r = f.call("character", {{"set", wish}});
    ASSERT_FALSE(r) << wish.dump();
    EXPECT_NE(r.error().find(c.says), std::string::npos) << r.error();
    EXPECT_EQ(f.stage.animator().mood(), character::Mood::idle) << wish.dump();
  }
  EXPECT_TRUE(f.call("character", {{"set", {{"mood", "hype"}, {"ms", 900}}}}));
  EXPECT_EQ(f.stage.animator().mood(), character::Mood::hype);
}

TEST(CharacterStage, PaintsOnlyWhatChangedAndPlacesHerBox) {
  StageFixture f;
  f.stage.tick();
  ASSERT_EQ(f.surface.presented, 1);
  EXPECT_EQ(f.surface.width, character::kBoxWidth) << "her whole box, with its glow";
  EXPECT_EQ(f.surface.at, (std::pair{0, 0}));
  f.stage.tick();
  EXPECT_EQ(f.surface.presented, 1) << "the same frame again";
  // what she wears shows at once, not at the next tick
  ASSERT_TRUE(f.call("character", {{"set", {{"outfit", {{"hat", "cap"}}}}}}));
  EXPECT_EQ(f.surface.presented, 2);
  ASSERT_TRUE(f.call("character", {{"set", {{"at", {{"x", 12}, {"y", 340}}}}}}));
  EXPECT_EQ(f.surface.placed, (Rect{12, 340, 84, 128}));
  f.surface.scale_factor = 2;
  f.stage.tick();
  EXPECT_EQ(f.surface.width, 2 * character::kBoxWidth) << "a scaled screen gets its own picture";
  // the pointer on her lights her glow at once; the glow mode and the scheme too
  const int before = f.surface.presented;
  f.stage.hover(true);
  EXPECT_EQ(f.surface.presented, before + 1);
  ASSERT_TRUE(f.call("character", {{"set", {{"glow", "off"}, {"light", true}}}}));
  EXPECT_EQ(f.surface.presented, before + 2);
  ASSERT_TRUE(f.call("character", {{"set", {{"glow", "auto"}}}}));
  EXPECT_EQ(f.surface.presented, before + 3);
}

TEST(CharacterStage, HerWalkMovesHerWindowAndSaysWhereWhenAsked) {
  StageFixture f;
  EXPECT_EQ(f.call("character_box"), Result(nullptr)) << "no box told yet";
  f.stand_at(1781);
  // more room on the left: 8 steps of 3 px out, then 8 back
  for (int i = 0; i < 8; ++i) f.stage.tick();
  EXPECT_EQ(f.fake.position().x, 1781 - 24);
  EXPECT_EQ(f.call("character_box"), Result(json{{"x", 1781 - 24}, {"y", 912}}));
  EXPECT_TRUE(f.fake.events().empty()) << "her steps wake nothing in the page";
  EXPECT_EQ(f.stage.animator().facing(), character::Facing::left);
  for (int i = 0; i < 8; ++i) f.stage.tick();
  EXPECT_EQ(f.fake.position().x, 1781);
  EXPECT_EQ(f.fake.position().w, 84) << "the window keeps its size";
}

TEST(CharacterStage, StandsStillWhileAPopupShowsAndSleepsWhileLocked) {
  StageFixture f;
  f.stand_at(1781);
  ASSERT_TRUE(f.call("character", {{"set", {{"popups", true}}}}));
  for (int i = 0; i < 8; ++i) f.stage.tick();
  EXPECT_EQ(f.fake.position().x, 1781);
  EXPECT_FALSE(f.stage.shown().frame.padlock) << "no secret set yet: no padlock";

  f.unlock_with_new_vault();
  ASSERT_TRUE(f.call("lock_now"));
  f.stage.tick();
  EXPECT_TRUE(f.stage.shown().frame.padlock);
  EXPECT_EQ(f.stage.shown().frame.face, character::Face::sleep);
  ASSERT_TRUE(f.call("unlock", {{"secret", "2580"}}));
  const int before = f.surface.presented;
  f.stage.refresh();
  EXPECT_FALSE(f.stage.shown().frame.padlock) << "the padlock goes the moment she unlocks";
  EXPECT_EQ(f.surface.presented, before + 1);

  f.core->paused = true;
  f.stage.tick();
  EXPECT_EQ(f.stage.shown().frame.face, character::Face::sleep);
}

TEST(CharacterStage, AsleepSheWakesTheShellOnlyForTheBobAndAwakeAtEveryStep) {
  StageFixture f;
  f.stand_at(1781);
  f.unlock_with_new_vault();
  for (int i = 0; i < 30; ++i) {
    f.clock.advance(character::kTickMs);
    f.stage.tick();
    ASSERT_EQ(f.surface.steps, 1) << "awake she may blink, bob or walk at any step";
  }
  ASSERT_TRUE(f.call("lock_now"));
  f.stage.refresh();
  EXPECT_EQ(f.surface.steps, 1);
  // The shell as it runs: the next tick comes after as many steps as the stage last asked for.
  int steps = 0, wakeups = 0;
  std::optional<int> last_dy;
  while (steps < 200) {
    steps += f.surface.steps;
    ++wakeups;
    f.clock.advance(static_cast<std::uint64_t>(character::kTickMs) * f.surface.steps);
    const int painted = f.surface.presented + f.surface.shifted;
    f.stage.tick();
    EXPECT_EQ(f.stage.shown().frame.face, character::Face::sleep);
    if (wakeups > 2) {
      EXPECT_NE(f.stage.shown().dy, last_dy) << "a wake-up that shows nothing new, at step " << steps;
      EXPECT_GT(f.surface.presented + f.surface.shifted, painted);
    }
    last_dy = f.stage.shown().dy;
  }
  EXPECT_LE(wakeups, 200 / 10 + 2) << "asleep the bob flips every 10 steps";

  // A wish from the page (a popup to face) and her waking take the usual pace again at once.
  ASSERT_GT(f.surface.steps, 1);
  ASSERT_TRUE(f.call("character", {{"set", {{"popups", true}}}}));
  EXPECT_EQ(f.surface.steps, 1);
  f.stage.tick();
  ASSERT_GT(f.surface.steps, 1);
  ASSERT_TRUE(f.call("unlock", {{"secret", "2580"}}));
  f.stage.refresh();
  EXPECT_EQ(f.surface.steps, 1);
  f.stage.tick();
  EXPECT_NE(f.stage.shown().frame.face, character::Face::sleep);
  EXPECT_EQ(f.surface.steps, 1);
}

TEST(CharacterStage, ThePointerOnHerBecomesClicksDoubleClicksDragsAndTheMenu) {
  StageFixture f;
  auto gestures = [&] {
    std::vector<std::string> out;
    for (const json& e : f.events_named("character")) out.push_back(e["do"]);
    return out;
  };
  // a click waits for a possible second one
  f.stage.press(Button::primary, 100, 100);
  f.stage.release(Button::primary);
  ASSERT_EQ(f.stage.due_in(), character::kClickMs);
  f.clock.advance(100);
  f.stage.due();
  EXPECT_TRUE(gestures().empty());
  f.clock.advance(130);
  f.stage.due();
  EXPECT_EQ(gestures(), std::vector<std::string>{"click"});
  // two within the time open the chat, and no click follows
  f.stage.press(Button::primary, 100, 100);
  f.stage.release(Button::primary);
  f.clock.advance(150);
  f.stage.press(Button::primary, 100, 100);
  f.stage.release(Button::primary);
  f.clock.advance(300);
  f.stage.due();
  EXPECT_EQ(gestures(), (std::vector<std::string>{"click", "chat"}));
  // a press that moves more than 4 px is a drag, and its release is not a click
  f.stage.press(Button::primary, 100, 100);
  EXPECT_EQ(f.stage.move(103, 102), Gesture::none);
  EXPECT_EQ(f.stage.move(105, 100), Gesture::drag);
  f.stage.release(Button::primary);
  EXPECT_FALSE(f.stage.due_in());
  EXPECT_EQ(gestures(), (std::vector<std::string>{"click", "chat", "drag"}));
  // the secondary button's click brings the quick menu, straight from the core
  EXPECT_EQ(f.stage.press(Button::secondary, 100, 100), Gesture::none);
  EXPECT_TRUE(f.fake.quick_menu().empty());
  EXPECT_EQ(f.stage.release(Button::secondary), Gesture::menu);
  EXPECT_FALSE(f.fake.quick_menu().empty());
  EXPECT_EQ(f.stage.release(Button::secondary), Gesture::none) << "a release alone is no click";
}

}  // namespace
}  // namespace zuzu

namespace zuzu {
namespace {

TEST(CharacterStage, ShowsHerBeforeThePageAtHerLastBoxWhileItIsOnAScreen) {
  {
    StageFixture f;
    f.stage.show_early();
    // a first start: the default spot, bottom right of the primary work area
    EXPECT_TRUE(f.fake.visible());
    EXPECT_EQ(f.fake.position().x, std::round(0.97 * (1920 - 84)));
    EXPECT_EQ(f.fake.position().y, 1040 - 128);
    EXPECT_EQ(f.surface.presented, 1) << "her first frame comes with the window";
    // the page placed her elsewhere: the next start begins there
    f.stand_at(300.4);
    StageFixture g;
    std::filesystem::create_directories(g.config_dir);
    std::filesystem::copy(f.config_dir / "spot.json", g.config_dir / "spot.json");
    g.stage.show_early();
    EXPECT_EQ(g.fake.position().x, 300);
    // a spot no screen holds whole any more (a smaller screen now): the default again
    StageFixture h;
    std::filesystem::create_directories(h.config_dir);
    std::ofstream(h.config_dir / "spot.json") << R"({"x": 1900, "y": 912})";
    h.stage.show_early();
    EXPECT_EQ(h.fake.position().x, std::round(0.97 * (1920 - 84)));
  }
}

}  // namespace
}  // namespace zuzu
