// The driver's line protocol, as outside tests and benchmarks rely on it.
#include <gtest/gtest.h>

#include "support/headless_process.h"

namespace zuzu {
namespace {

using testing::HeadlessProcess;

TEST(HeadlessProtocol, AnswersCommandsAndReportsEvents) {
  // A manual clock moves only by driver commands, so no timed event can slip in between the calls
  // and upset the empty event lists expected below.
  HeadlessProcess driver({"--manual-clock"});
  EXPECT_EQ(driver.call("set_pause")["err"], "command set_pause missing required key on");
  const std::string wrong_type = driver.call("set_pause", {{"on", 5}})["err"];
  EXPECT_TRUE(wrong_type.starts_with("invalid args `on` for command `set_pause`: ")) << wrong_type;
  // Command names are case-sensitive: the capital S makes this an unknown command even though its
  // argument is right.
  EXPECT_TRUE(driver.call("Set_pause", {{"on", true}}).contains("err"));
  EXPECT_TRUE(driver.events().empty()) << "rejected calls change nothing";

  auto cancel = driver.call("link_cancel");
  // The member is asserted first because operator[] on a json object that lacks it inserts null,
  // and is_null() alone would then accept an error answer too.
  ASSERT_TRUE(cancel.contains("ok"));
  EXPECT_TRUE(cancel["ok"].is_null());
  auto close = driver.call("wallet_close");
  ASSERT_TRUE(close.contains("ok"));
  EXPECT_TRUE(close["ok"].is_null());
  EXPECT_TRUE(driver.events().empty()) << "closing no wallet session emits nothing";

  EXPECT_TRUE(driver.call("set_pause", {{"on", true}})["ok"].is_null());
  auto paused = driver.wait_events("paused", 1);
  ASSERT_EQ(paused.size(), 1u);
  EXPECT_EQ(paused[0], true);
  EXPECT_EQ(driver.finish(), 0);
}

// One line nested 100,000 deep used to overflow the stack of the thread that serialised it; a
// 32 MiB line kept the driver busy for seconds. Both are refused before any command code runs,
// and the driver goes on answering.
TEST(HeadlessProtocol, RefusesDeepAndHugeLinesAndKeepsGoing) {
  // Lines that must be refused go out through write_raw; their errors are gathered in
  // anonymous_errors() and compared at the end, not matched to a call.
  HeadlessProcess driver({"--manual-clock"});
  const std::size_t deep = 100000;
  const std::string nested = std::string(deep, '[') + std::string(deep, ']');
  driver.write_raw(R"({"id":1,"cmd":"set_lock_policy","args":{"secret":"2580","policy":)" + nested +
                   "}}\n");
  driver.write_raw(R"({"id":2,"cmd":"chat","args":{"messages":[],"focus":{"token":"x","deep":)" +
                   nested + "}}}\n");
  driver.write_raw(R"({"id":3,"cmd":"set_pause","args":{"on":true,"pad":")" +
                   std::string(33 * 1024 * 1024, 'x') + "\"}}\n");
  EXPECT_EQ(driver.call("status")["ok"]["version"], "0.3.1") << "the driver is still there";

  // The line itself and its arguments are two levels: 62 more reach the bound exactly.
  json rects = 0;
  // Each round wraps the value in one more array; the innermost 0 adds no level. json::array is
  // spelled out because plain braces around a single json may copy it instead of nesting it.
  for (int level = 0; level < 62; ++level) rects = json::array({rects});
  const std::string at_bound = driver.call("set_hit", {{"rects", rects}})["err"];
  // An argument error shows that the line got through parsing: 2 + 62 = 64 levels are accepted,
  // and only then is the type of rects refused. The next line adds one array, 65 levels, and fails
  // on depth instead.
  EXPECT_TRUE(at_bound.starts_with("invalid args `rects` for command `set_hit`")) << at_bound;
  driver.write_raw(json{{"id", 99}, {"cmd", "set_hit"}, {"args", {{"rects", json::array({rects})}}}}
                       .dump() +
                   "\n");
  EXPECT_EQ(driver.call("status")["ok"]["version"], "0.3.1");

  // In the order written: ids 1 and 2 for depth, 3 for size and 99 for depth. The set_hit call at
  // the bound is absent, as it was answered under its own id.
  EXPECT_EQ(driver.anonymous_errors(),
            (std::vector<std::string>{"message nested too deeply", "message nested too deeply",
                                      "message too large", "message nested too deeply"}));
  EXPECT_FALSE(driver.call("status")["ok"]["paused"].get<bool>()) << "the huge call never ran";
  EXPECT_TRUE(driver.events().empty());
  EXPECT_EQ(driver.finish(), 0);
}

TEST(HeadlessProtocol, DriverCommandsSteerTheFakePlatform) {
  HeadlessProcess driver({"--manual-clock"});
  EXPECT_EQ(driver.call("driver.window")["ok"]["visible"], false);
  driver.call("ready");
  EXPECT_EQ(driver.call("driver.window")["ok"]["visible"], true);
  driver.call("driver.window.set", {{"visible", false}});
  EXPECT_EQ(driver.call("driver.window")["ok"]["visible"], false);
  EXPECT_EQ(driver.call("driver.store")["ok"], json::object());
  EXPECT_EQ(driver.call("driver.opened")["ok"], json::array());
  EXPECT_TRUE(driver.call("driver.clock.advance", {{"ms", 1000}}).contains("ok"));
  EXPECT_TRUE(driver.call("driver.nothing").contains("err"));
}

TEST(HeadlessProtocol, ClockCommandsNeedTheManualClock) {
  // Started without the manual-clock flag, so the same advance that succeeds in the test above
  // must be answered with an error.
  HeadlessProcess driver;
  EXPECT_TRUE(driver.call("driver.clock.advance", {{"ms", 1}}).contains("err"));
}

}  // namespace
}  // namespace zuzu
