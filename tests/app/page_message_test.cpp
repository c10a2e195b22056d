#include <gtest/gtest.h>

#include "core/base/page_message.h"

namespace zuzu {
namespace {

std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  return text + "1" + std::string(levels, '}');
}

TEST(PageMessage, BoundsSizeAndDepthBeforeAnythingWalksTheValue) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: accepted
  };
  // {"pad":"…"} with the text filling the message to the bound exactly.
  const std::string full = R"({"pad":")" + std::string(kMaxMessageBytes - 10, 'x') + R"("})";
  const Case cases[] = {
      {"a plain call", R"({"cmd":"status","args":{}})", ""},
      {"exactly at the depth bound", nested(kMaxMessageDepth), ""},
      {"one level deeper", nested(kMaxMessageDepth + 1), "message nested too deeply"},
      {"objects count too", nested_objects(kMaxMessageDepth + 1), "message nested too deeply"},
      {"100,000 levels", nested(100000), "message nested too deeply"},
      {"deep but broken", std::string(100000, '['), "message nested too deeply"},
      {"exactly at the size bound", full, ""},
      {"one byte over", full + " ", "message too large"},
      {"not JSON", "{cmd:", "bad message"},
      {"brackets inside a text do not count", R"({"t":")" + nested(100) + R"("})", ""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_page_message(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.has_value()) << c.name << ": " << (parsed ? "" : parsed.error());
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.name;
      EXPECT_EQ(parsed.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace zuzu
