#include <cstdlib>
#include <limits>

#include "features/feature_fixture.h"

namespace zuzu {
namespace {

using testing::FeatureTest;

class Linking : public FeatureTest {};

TEST_F(Linking, NeedsAnOpenVault) {
  auto& d = start();
  EXPECT_EQ(d.call("link_start")["err"], "E_SETUP");
  d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  d.call("lock_now");
  EXPECT_EQ(d.call("link_start")["err"], "E_LOCKED");
  EXPECT_TRUE(requests_to("POST", "/api/desktop/device/start").empty());
}

TEST_F(Linking, ApprovalSealsTheTokenAndStartsTheAlertStream) {
  const std::string host(40, 'h');
  setenv("HOSTNAME", host.c_str(), 1);
  auto& d = start();
  unsetenv("HOSTNAME");
  d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  auto code = d.call("link_start");
  ASSERT_TRUE(code.contains("ok")) << code.dump();
  EXPECT_TRUE(code["ok"]["userCode"].is_string());
  auto start_requests = requests_to("POST", "/api/desktop/device/start");
  ASSERT_EQ(start_requests.size(), 1u);
  EXPECT_EQ(start_requests[0]["body"],
            (nlohmann::json{{"name", "Zuzu on " + std::string(24, 'h')}, {"platform", "linux"}}));

  ASSERT_TRUE(service_->decide_link(code["ok"]["userCode"].get<std::string>(), "approve"));
  d.call("driver.clock.advance", {{"ms", 3000}});
  auto linked = d.wait_events("linked", 1);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0]["linked"], true);
  EXPECT_TRUE(linked[0].contains("device"));
  EXPECT_TRUE(service_->wait_for_streams(1, std::chrono::seconds(10)));
  EXPECT_EQ(d.call("status")["ok"]["linked"], true);
  const auto vault = json::parse(d.call("driver.store")["ok"]["vault"].get<std::string>());
  EXPECT_TRUE(vault["tok"].is_string()) << "the token lives only sealed in the vault";
}

TEST_F(Linking, PollsAtTheClampedInterval) {
  for (auto [interval, expected_ms] : {std::pair{0, 2000}, std::pair{100, 30000}}) {
    service_->reset();
    auto& d = start();
    d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
    service_->respond({{"method", "POST"},
                       {"path", "/api/desktop/device/start"},
                       {"json", {{"deviceCode", "dev-code-1"}, {"userCode", "ABCD"}, {"interval", interval},
                                 {"expiresIn", 5000}}}});
    auto code = d.call("link_start");
    EXPECT_EQ(code["ok"]["expiresIn"], 900);
    d.call("driver.clock.advance", {{"ms", expected_ms - 1}});
    EXPECT_TRUE(requests_to("POST", "/api/desktop/device/token").empty()) << interval;
    d.call("driver.clock.advance", {{"ms", 1}});
    ASSERT_TRUE(service_->wait_for_request("POST", "/api/desktop/device/token", std::chrono::seconds(5)))
        << interval;
    EXPECT_EQ(requests_to("POST", "/api/desktop/device/token")[0]["body"]["deviceCode"], "dev-code-1");
    d.call("link_cancel");
    driver_.reset();
    std::filesystem::remove(dir_ / "store.json");
  }
}

TEST_F(Linking, ExpiryTellsThePageAndCancelStaysSilent) {
  auto& d = start();
  d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  auto code = d.call("link_start")["ok"]["userCode"].get<std::string>();
  ASSERT_TRUE(service_->decide_link(code, "expire"));
  d.call("driver.clock.advance", {{"ms", 3000}});
  auto linked = d.wait_events("linked", 1);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0], (json{{"linked", false}, {"why", "the code expired — press Connect again"}}));

  d.call("link_start");
  d.call("link_cancel");
  d.call("driver.clock.advance", {{"ms", 3000}});
  d.call("driver.clock.advance", {{"ms", 3000}});
  EXPECT_EQ(d.wait_events("linked", 2, std::chrono::milliseconds(300)).size(), 1u)
      << "a cancelled poll emits nothing";
}

TEST_F(Linking, UnlinkWhileLockedAndOfflineWipesAndNamesTheWayBack) {
  const std::string token = service_->issue_token();
  std::ofstream(dir_ / "store.json") << nlohmann::json{{"device-token", token}}.dump();
  auto& d = start("https://127.0.0.1:1");
  d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  d.call("lock_now");
  auto answer = d.call("unlink");
  EXPECT_EQ(answer["ok"], (json{{"revoked", false}}));
  auto linked = d.wait_events("linked", 1);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0]["why"],
            "PIN reset — local login wiped. Also revoke the old device in @korvallebot (/desktop) "
            "or on 127.0.0.1:1/account.");
  EXPECT_EQ(d.events().back()["payload"]["why"], "reset");
  EXPECT_EQ(d.call("driver.store")["ok"], json::object());
}

TEST_F(Linking, UnlinkWhileOpenKeepsTheVault) {
  std::string token;
  auto& d = start_linked(&token);
  // Once the alert stream is up: a stream first opened after the logout would meet the revoked
  // token and drop the login with a reason of its own before `unlink` does.
  ASSERT_TRUE(service_->wait_for_streams(1, std::chrono::seconds(10)));
  auto answer = d.call("unlink");
  EXPECT_EQ(answer["ok"], (json{{"revoked", true}}));
  auto linked = d.wait_events("linked", 1);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0], (json{{"linked", false}, {"why", "unlinked"}}));
  auto state = d.call("lock_state")["ok"];
  EXPECT_EQ(state["setup"], false);
  EXPECT_EQ(state["live"], false);
  EXPECT_EQ(requests_to("POST", "/api/desktop/logout").size(), 1u);
}

TEST_F(Linking, LifetimesAndIntervalsPastTheSignedRangeTakeTheClamps) {
  auto& d = start();
  d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  const auto huge = std::numeric_limits<std::uint64_t>::max();
  service_->respond({{"method", "POST"},
                     {"path", "/api/desktop/device/start"},
                     {"json", {{"deviceCode", "dev-code-1"}, {"interval", huge}, {"expiresIn", huge}}}});
  EXPECT_EQ(d.call("link_start")["ok"]["expiresIn"], 900);
  d.call("driver.clock.advance", {{"ms", 29999}});
  EXPECT_TRUE(requests_to("POST", "/api/desktop/device/token").empty()) << "polls every 30 s, not 3";
  d.call("driver.clock.advance", {{"ms", 1}});
  EXPECT_TRUE(service_->wait_for_request("POST", "/api/desktop/device/token", std::chrono::seconds(5)));
}

// A poll started before the vault was wiped holds a copy of the old data key: it must never seal
// a token into the vault set up afterwards.
TEST_F(Linking, APinResetOrAWipeEndsTheRunningPoll) {
  for (const bool wipe : {false, true}) {
    service_->reset();
    auto& d = start();
    d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
    const std::string code = d.call("link_start")["ok"]["userCode"];
    d.call("lock_now");
    if (wipe) {
      for (int i = 0; i < 10; ++i) {
        d.call("unlock", {{"secret", "0000"}});
        d.call("driver.clock.jump", {{"ms", 1800000}});  // past any wait, without the poll's time moving
      }
    } else {
      EXPECT_EQ(d.call("unlink")["ok"], (json{{"revoked", false}}));
    }
    ASSERT_EQ(d.call("lock_state")["ok"]["setup"], true) << wipe;
    d.call("lock_setup", {{"secret", "1357"}, {"touchId", false}});
    ASSERT_TRUE(service_->decide_link(code, "approve"));
    service_->clear_requests();
    d.call("driver.clock.advance", {{"ms", 3000}});
    d.call("driver.clock.advance", {{"ms", 3000}});
    EXPECT_TRUE(requests_to("POST", "/api/desktop/device/token").empty()) << wipe;
    EXPECT_EQ(d.call("driver.store")["ok"].contains("vault"), true);
    EXPECT_TRUE(json::parse(d.call("driver.store")["ok"]["vault"].get<std::string>())["tok"].is_null()) << wipe;
    d.call("lock_now");
    EXPECT_TRUE(d.call("unlock", {{"secret", "1357"}}).contains("ok")) << wipe;
    for (const auto& linked : d.wait_events("linked", 2, std::chrono::milliseconds(200))) {
      EXPECT_EQ(linked["linked"], false) << wipe;
    }
    driver_.reset();
    std::filesystem::remove(dir_ / "store.json");
  }
}

// A refusal of the token a request carried says nothing about a login made since.
TEST_F(Linking, ALateRefusalOfAnEarlierLoginKeepsTheNewOne) {
  auto& d = start_linked();
  ASSERT_TRUE(service_->wait_for_streams(1, std::chrono::seconds(10)));
  service_->respond({{"method", "POST"}, {"path", "/api/desktop/chat"}, {"delayMs", 3000}, {"status", 401},
                     {"json", {{"error", "device revoked"}}}});
  const int chat = d.send("chat", {{"messages", {{{"role", "user"}, {"text", "hi"}}}}});
  ASSERT_TRUE(service_->wait_for_request("POST", "/api/desktop/chat", std::chrono::seconds(5)));
  EXPECT_EQ(d.call("unlink")["ok"], (json{{"revoked", true}}));
  const std::string code = d.call("link_start")["ok"]["userCode"];
  ASSERT_TRUE(service_->decide_link(code, "approve"));
  d.call("driver.clock.advance", {{"ms", 3000}});
  ASSERT_EQ(d.wait_events("linked", 2).size(), 2u);

  EXPECT_EQ(d.wait_answer(chat)["err"], "device revoked");
  EXPECT_EQ(d.call("status")["ok"]["linked"], true);
  auto linked = d.wait_events("linked", 3, std::chrono::milliseconds(300));
  EXPECT_EQ(linked.size(), 2u);
  EXPECT_EQ(linked.back()["linked"], true);
}

}  // namespace
}  // namespace zuzu
