#include "features/feature_fixture.h"

namespace zuzu {
namespace {

using testing::FeatureTest;

class Alerts : public FeatureTest {
 protected:
  testing::HeadlessProcess& linked_and_streaming() {
    auto& d = start_linked();
    EXPECT_TRUE(service_->wait_for_streams(1, std::chrono::seconds(10)));
    return d;
  }
};

TEST_F(Alerts, ArriveWholeWhateverTheChunking) {
  auto& d = linked_and_streaming();
  d.call("ready");  // visible: no system notifications
  service_->push_raw(
      "event: alert\ndata: {\"id\":1,\"kind\":\"fill\",\"title\":\"one\"}\n\n"
      "event: alert\ndata: {\"id\":2,\"kind\":\"fill\",\"title\":\"two\"}\n\n");
  auto alerts = d.wait_events("alert", 2);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0]["id"], 1);
  EXPECT_EQ(alerts[1]["id"], 2);

  const std::string banana = "\xF0\x9F\x8D\x8C";
  service_->push_raw("event: alert\ndata: {\"id\":3,\"title\":\"" + banana.substr(0, 1));
  service_->push_raw(banana.substr(1, 2));
  service_->push_raw(banana.substr(3) + " filled\"}\n\n");
  alerts = d.wait_events("alert", 3);
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[2]["title"], banana + " filled");

  service_->push_raw("event: alert\r\ndata: {\"id\":4}\r\n\r\n");
  alerts = d.wait_events("alert", 4);
  ASSERT_EQ(alerts.size(), 4u);
  EXPECT_EQ(alerts[3]["id"], 4);
  EXPECT_TRUE(d.call("driver.notifications")["ok"].empty());
}

TEST_F(Alerts, AreRedactedWhileLockedAndNotifiedWhileHidden) {
  auto& d = linked_and_streaming();
  d.call("lock_now");
  service_->push_alert({{"id", 1}, {"kind", "fill"}, {"title", "BUY $ABC filled"}, {"body", "0.05 SOL"},
                        {"at", 1767225600001}, {"ev", {{"e", "buy_filled"}}}});
  auto alerts = d.wait_events("alert", 1);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["title"], "🍌 A trade filled");
  EXPECT_EQ(alerts[0]["body"], "Unlock Zuzu for the details.");
  EXPECT_EQ(alerts[0]["redacted"], true);
  auto notes = d.call("driver.notifications")["ok"];
  ASSERT_EQ(notes.size(), 1u) << "the window is hidden";
  EXPECT_EQ(notes[0], (json{{"title", "🍌 A trade filled"}, {"body", "Unlock Zuzu for the details."}}));

  d.call("unlock", {{"secret", "2580"}});
  service_->push_alert({{"id", 2}, {"kind", "fill"}, {"title", "BUY $ABC filled"}, {"at", 1767225600002}});
  alerts = d.wait_events("alert", 2);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1]["title"], "BUY $ABC filled");
}

TEST_F(Alerts, BackOffThenRecoverOnce) {
  auto& d = linked_and_streaming();
  service_->respond({{"method", "GET"}, {"path", "/api/desktop/alerts"}, {"status", 503}, {"times", 3}});
  service_->close_streams();
  d.call("driver.clock.advance", {{"ms", 1000}});  // the reconnect gap
  for (std::uint64_t wait : {5, 10, 20}) {
    auto conn = d.wait_events("conn", wait == 5 ? 1 : wait == 10 ? 2 : 3);
    ASSERT_FALSE(conn.empty());
    EXPECT_EQ(conn.back(), (json{{"ok", false}, {"retryS", wait}}));
    d.call("driver.clock.advance", {{"ms", wait * 1000}});
  }
  auto conn = d.wait_events("conn", 4);
  ASSERT_EQ(conn.size(), 4u);
  EXPECT_EQ(conn[3], (json{{"ok", true}, {"retryS", nullptr}}));
  EXPECT_TRUE(service_->wait_for_streams(1, std::chrono::seconds(10)));
}

TEST_F(Alerts, AStreamThatEndsAtOnceDoesNotSpin) {
  auto& d = linked_and_streaming();
  service_->clear_requests();
  // Every reconnect is closed straight away; without the clock moving only one more try happens.
  service_->respond({{"method", "GET"}, {"path", "/api/desktop/alerts"}, {"text", ""}, {"times", 1000}});
  service_->close_streams();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LE(requests_to("GET", "/api/desktop/alerts").size(), 1u);
  d.call("driver.clock.advance", {{"ms", 1000}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(requests_to("GET", "/api/desktop/alerts").size(), 2u);
}

TEST_F(Alerts, ARejectedTokenDropsTheLogin) {
  auto& d = linked_and_streaming();
  service_->respond({{"method", "GET"}, {"path", "/api/desktop/alerts"}, {"status", 401},
                     {"json", {{"error", "device revoked"}}}});
  service_->close_streams();
  d.call("driver.clock.advance", {{"ms", 1000}});
  auto linked = d.wait_events("linked", 1);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0], (json{{"linked", false}, {"why", "device revoked"}}));
  EXPECT_EQ(d.call("status")["ok"]["linked"], false);
}

TEST_F(Alerts, AskForTheLastFiveMinutesWithCallsAndIdle) {
  auto& d = linked_and_streaming();
  (void)d;
  auto streams = requests_to("GET", "/api/desktop/alerts");
  ASSERT_FALSE(streams.empty());
  const auto& params = streams[0]["params"];
  EXPECT_EQ(params["calls"], "0");
  EXPECT_EQ(params["idle"], "0") << "just unlocked";
  EXPECT_EQ(streams[0]["headers"]["accept"], "text/event-stream");
}

TEST_F(Alerts, AStreamCutOffMidAnswerReconnectsAtOnce) {
  auto& d = linked_and_streaming();
  service_->clear_requests();
  ASSERT_EQ(service_->abort_streams(), 1u);
  d.call("driver.clock.advance", {{"ms", 1000}});  // the reconnect gap
  EXPECT_TRUE(service_->wait_for_streams(1, std::chrono::seconds(10))) << "no back-off";
  EXPECT_TRUE(d.wait_events("conn", 1, std::chrono::milliseconds(200)).empty()) << "not a failure to connect";
  EXPECT_EQ(requests_to("GET", "/api/desktop/alerts").size(), 1u);
}

}  // namespace
}  // namespace zuzu
