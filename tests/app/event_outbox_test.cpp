#include <gtest/gtest.h>

#include "core/base/event_outbox.h"
#include "core/base/json.h"

namespace zuzu {
namespace {

TEST(EventOutbox, TellsThePageOnceAndHandsOverEveryEventInOrder) {
  EventOutbox outbox;
  EXPECT_EQ(outbox.take(), "[]");
  EXPECT_TRUE(outbox.add("alert", R"({"id":"a1","title":"Bought \"$ZUZU\""})"));
  EXPECT_FALSE(outbox.add("conn", R"({"ok":true})")) << "the page was told already";
  EXPECT_FALSE(outbox.add("status", "null"));

  const json batch = json::parse(outbox.take());
  EXPECT_EQ(batch, json::parse(R"([["alert",{"id":"a1","title":"Bought \"$ZUZU\""}],
                                   ["conn",{"ok":true}],["status",null]])"));
  EXPECT_EQ(outbox.size(), 0u);
  EXPECT_TRUE(outbox.add("alert", "{}")) << "once taken, the next event tells the page again";
}

TEST(EventOutbox, APageThatStopsTakingLosesTheOldestNotTheNewest) {
  EventOutbox outbox(3);
  for (int i = 0; i < 5; ++i) outbox.add("alert", std::to_string(i));
  EXPECT_EQ(outbox.size(), 3u);
  EXPECT_EQ(json::parse(outbox.take()), json::parse(R"([["alert",2],["alert",3],["alert",4]])"));
}

}  // namespace
}  // namespace zuzu
