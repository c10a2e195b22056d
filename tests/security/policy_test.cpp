#include <gtest/gtest.h>

#include "core/security/policy.h"

namespace zuzu {
namespace {

using nlohmann::json;

TEST(Policy, DefaultSerializesInTheFixedOrder) {
  EXPECT_EQ(serialize_policy(default_policy()),
            R"({"onLaunch":true,"everyTrade":true,"idleMin":15,"onSleep":true,)"
            R"("gateViews":false,"hideDetails":true,"touchId":false})");
}

TEST(Policy, EveryFieldRoundTrips) {
  const Policy flipped{false, false, 4000000000u, false, true, false, true};
  const auto back = parse_policy_text(serialize_policy(flipped));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, flipped);
  EXPECT_EQ(serialize_policy(flipped),
            R"({"onLaunch":false,"everyTrade":false,"idleMin":4000000000,"onSleep":false,)"
            R"("gateViews":true,"hideDetails":false,"touchId":true})");
}

TEST(Policy, MissingKeysDefaultAndUnknownKeysAreSkipped) {
  EXPECT_EQ(parse_policy_text("{}"), default_policy());
  Policy expected = default_policy();
  expected.idleMin = 10;  // parses; only saving refuses it
  expected.gateViews = true;
  EXPECT_EQ(parse_policy_text(R"({"idleMin":10,"gateViews":true,"theme":"dark"})"), expected);
  EXPECT_EQ(parse_policy(json{{"idleMin", 5}}).value().idleMin, 5u);  // built in code: signed
}

TEST(Policy, RefusesDuplicatesWrongTypesAndNonObjects) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"onSleep":true,"onSleep":false})", "duplicate field `onSleep`"},
      {R"({"onLaunch":1})", "invalid type for `onLaunch`: expected a boolean"},
      {R"({"touchId":null})", "invalid type for `touchId`: expected a boolean"},
      {R"({"idleMin":"15"})", "invalid type for `idleMin`: expected an unsigned 32-bit integer"},
      {R"({"idleMin":-5})", "invalid type for `idleMin`: expected an unsigned 32-bit integer"},
      {R"({"idleMin":15.0})", "invalid type for `idleMin`: expected an unsigned 32-bit integer"},
      {R"({"idleMin":4294967296})",
       "invalid type for `idleMin`: expected an unsigned 32-bit integer"},
      {R"([])", "expected a policy object"},
      {R"({"idleMin":)", "invalid JSON"},
  };
  for (const auto& c : cases) {
    const auto result = parse_policy_text(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}

TEST(Policy, Validation) {
  const auto with = [](std::uint32_t idle, bool touch) {
    Policy p;
    p.idleMin = idle;
    p.touchId = touch;
    return p;
  };
  for (const std::uint32_t idle : {0u, 5u, 15u, 30u, 60u}) {
    EXPECT_TRUE(validate_policy(with(idle, false), false).has_value()) << idle;
  }
  for (const std::uint32_t idle : {1u, 10u, 45u, 61u, 120u}) {
    EXPECT_EQ(validate_policy(with(idle, false), false).error(),
              "auto-lock must be off, 5, 15, 30 or 60 minutes")
        << idle;
  }
  EXPECT_EQ(validate_policy(with(15, true), false).error(), "Touch ID isn't available on this computer");
  EXPECT_TRUE(validate_policy(with(15, true), true).has_value());
  // The idle rule comes first.
  EXPECT_EQ(validate_policy(with(10, true), false).error(),
            "auto-lock must be off, 5, 15, 30 or 60 minutes");
}

}  // namespace
}  // namespace zuzu
