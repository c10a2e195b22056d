#include <gtest/gtest.h>

#include "support/core_fixture.h"

namespace zuzu {
namespace {

using testing::CoreFixture;

struct Rejection {
  const char* name;
  const char* cmd;
  json args;
  const char* error;
};

TEST(Dispatch, RejectsBadCallsWithTheExactTexts) {
  const Rejection cases[] = {
      {"unknown", "set_paus", json::object(), "command set_paus not found"},
      {"wrong case", "Set_pause", {{"on", true}}, "command Set_pause not found"},
      {"missing key", "set_pause", json::object(), "command set_pause missing required key on"},
      {"null for a boolean", "set_pause", {{"on", nullptr}},
       "invalid args `on` for command `set_pause`: invalid type: null, expected a boolean"},
      {"integer", "set_pause", {{"on", 5}},
       "invalid args `on` for command `set_pause`: invalid type: integer `5`, expected a boolean"},
      {"string", "set_pause", {{"on", "yes"}},
       "invalid args `on` for command `set_pause`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"args not an object", "set_pause", json::array({true}),
       "invalid args `args` for command `set_pause`: invalid type: sequence, expected a map"},
      {"args a list where every key is optional", "unlock", json::array({1}),
       "invalid args `args` for command `unlock`: invalid type: sequence, expected a map"},
      {"args a bare text, never echoed", "unlock", "2580",
       "invalid args `args` for command `unlock`: invalid type: string, expected a map"},
      {"args null for a command without arguments", "status", nullptr,
       "invalid args `args` for command `status`: invalid type: null, expected a map"},
      {"secret of the wrong type, never echoed", "unlock", {{"secret", 2580}},
       "invalid args `secret` for command `unlock`: invalid type: integer, expected a string"},
      {"new secret of the wrong type", "change_secret", {{"oldSecret", "2580"}, {"newSecret", true}},
       "invalid args `newSecret` for command `change_secret`: invalid type: boolean, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    CoreFixture f;
    auto result = f.call(c.cmd, c.args);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_FALSE(f.core->paused) << c.name << ": a rejected call changes nothing";
    EXPECT_TRUE(f.fake.events().empty()) << c.name;
  }
}

// A refused call never reaches the code that wipes a finished command's secrets, so the refusal
// itself must wipe them.
TEST(Dispatch, RefusedCallsWipeTheirSecrets) {
  const std::pair<const char*, json> cases[] = {
      {"unknown name", {{"secret", "2580"}}},
      {"lock_setup", {{"secret", "2580"}, {"touchId", 5}}},
      {"change_secret", {{"oldSecret", "2580"}}},
      {"unlock", json::array({"2580"})},
  };
  for (const auto& [cmd, given] : cases) {
    CoreFixture f;
    json args = given;
    std::optional<Result> answer;
    dispatch(*f.core, cmd, std::move(args), [&](Result r) { answer = std::move(r); });
    ASSERT_TRUE(answer.has_value()) << cmd << ": a refusal answers at once";
    EXPECT_FALSE(answer->has_value()) << cmd;
    std::vector<std::string> texts;
    if (args.is_array()) texts.push_back(args[0].get<std::string>());
    for (const char* key : {"secret", "oldSecret"}) {
      if (args.is_object() && args.contains(key)) texts.push_back(args[key].get<std::string>());
    }
    ASSERT_FALSE(texts.empty()) << cmd;
    for (const auto& text : texts) {
      EXPECT_EQ(text, std::string(text.size(), '\0')) << cmd;
      EXPECT_FALSE(text.empty()) << cmd;
    }
  }
}

TEST(Dispatch, IgnoresMembersNotNamed) {
  CoreFixture f;
  auto result = f.call("set_pause", {{"on", true}, {"extra", {1, 2}}});
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(f.core->paused);
}

TEST(Dispatch, SetPauseSetsTheFlagRelabelsTheTrayAndTellsThePage) {
  CoreFixture f;
  f.fake.set_tray({{"toggle", "Hide Zuzu", "", true}, {"pause", "Pause", "", true}});
  ASSERT_TRUE(f.call("set_pause", {{"on", true}}).has_value());
  EXPECT_TRUE(f.core->paused);
  EXPECT_EQ(f.fake.tray()[1].text, "Resume");
  ASSERT_TRUE(f.call("set_pause", {{"on", false}}).has_value());
  EXPECT_EQ(f.fake.tray()[1].text, "Pause");
  const auto events = f.fake.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (std::pair<std::string, json>{"paused", true}));
  EXPECT_EQ(events[1], (std::pair<std::string, json>{"paused", false}));
}

TEST(Dispatch, LinkCancelStopsThePollAndForgetsTheCode) {
  CoreFixture f;
  f.core->pending_link_code.update([](auto& code) { code = "DEVICE-CODE"; });
  const auto before = f.core->link_generation.load();
  EXPECT_EQ(f.call("link_cancel"), Result(nullptr));
  EXPECT_EQ(f.core->link_generation.load(), before + 1);
  EXPECT_FALSE(f.core->pending_link_code.read().has_value());
  EXPECT_EQ(f.call("link_cancel"), Result(nullptr)) << "no link in progress is fine";
}

TEST(Dispatch, WalletCloseTellsThePageOnlyWhenASessionWasOpen) {
  CoreFixture f;
  EXPECT_EQ(f.call("wallet_close"), Result(nullptr));
  EXPECT_TRUE(f.fake.events().empty());

  f.core->wallet_session.update([](auto& s) { s = WalletSession{SecretBuffer::from_text("kvsu_token"), {1, 1}, 1, {1, 1}}; });
  f.core->wallet_map.update([](auto& m) { m["draft"] = "text"; });
  EXPECT_EQ(f.call("wallet_close"), Result(nullptr));
  EXPECT_FALSE(f.core->wallet_session.read().has_value());
  EXPECT_TRUE(f.core->wallet_map.read().empty());
  ASSERT_EQ(f.fake.events().size(), 1u);
  EXPECT_EQ(f.fake.events()[0], (std::pair<std::string, json>{"wallet_locked", "closed"}));
}

TEST(Dispatch, ReadyShowsTheWindowAndIsHarmlessTwice) {
  CoreFixture f;
  EXPECT_FALSE(f.fake.visible());
  EXPECT_EQ(f.call("ready"), Result(nullptr));
  EXPECT_TRUE(f.fake.visible());
  EXPECT_EQ(f.call("ready"), Result(nullptr));
  EXPECT_TRUE(f.fake.visible());
}

}  // namespace
}  // namespace zuzu
