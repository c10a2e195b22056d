#include <cstdlib>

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

}  // namespace
}  // namespace zuzu
