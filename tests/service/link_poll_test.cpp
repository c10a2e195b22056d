// The link poll against the substitute service, in process, where a test can hold one poll's
// answer back while a newer link starts.
#include <gtest/gtest.h>

#include <thread>

#include "core/base/core.h"
#include "support/core_fixture.h"
#include "support/dev_service_suite.h"

namespace zuzu {
namespace {

using testing::CoreFixture;

class LinkPoll : public testing::DevServiceSuite {};

std::vector<json> linked_events(CoreFixture& f) {
  std::vector<json> out;
  for (const auto& [name, payload] : f.fake.events()) {
    if (name == "linked") out.push_back(payload);
  }
  return out;
}

// A poll already waiting for its answer when a newer link_start replaced its code links as usual,
// and leaves the newer code pending.
TEST_F(LinkPoll, AnOverlappingPollForgetsOnlyItsOwnCode) {
  CoreFixture f(service_->origin(), service_->ca_file());
  ASSERT_TRUE(f.call("lock_setup", {{"secret", "2580"}, {"touchId", false}}));
  auto first = f.call("link_start");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(service_->decide_link((*first)["userCode"].get<std::string>(), "approve"));
  service_->respond({{"method", "POST"}, {"path", "/api/desktop/device/token"}, {"delayMs", 2000}});

  std::thread time([&] { f.clock.advance(3000); });
  ASSERT_TRUE(service_->wait_for_request("POST", "/api/desktop/device/token", std::chrono::seconds(5)));
  auto second = f.call("link_start");  // while the first poll waits for its answer
  ASSERT_TRUE(second) << second.error();
  time.join();
  for (int i = 0; i < 100 && linked_events(f).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(linked_events(f).size(), 1u);
  EXPECT_EQ(linked_events(f)[0]["linked"], true);

  EXPECT_TRUE(f.core->pending_link_code.read().has_value()) << "the second code is still pending";
  service_->clear_requests();
  f.clock.advance(3000);
  ASSERT_TRUE(service_->wait_for_request("POST", "/api/desktop/device/token", std::chrono::seconds(5)))
      << "the second poll still asks";
}

// The token of an answer already on its way when the PIN was reset is not sealed under the key
// copy from before: it would never open in the vault set up since.
TEST_F(LinkPoll, AnAnswerInFlightAcrossAPinResetIsDropped) {
  CoreFixture f(service_->origin(), service_->ca_file());
  ASSERT_TRUE(f.call("lock_setup", {{"secret", "2580"}, {"touchId", false}}));
  auto code = f.call("link_start");
  ASSERT_TRUE(code) << code.error();
  ASSERT_TRUE(service_->decide_link((*code)["userCode"].get<std::string>(), "approve"));
  service_->respond({{"method", "POST"}, {"path", "/api/desktop/device/token"}, {"delayMs", 2000}});

  std::thread time([&] { f.clock.advance(3000); });
  ASSERT_TRUE(service_->wait_for_request("POST", "/api/desktop/device/token", std::chrono::seconds(5)));
  f.call("lock_now");
  ASSERT_EQ(f.call("unlink").value(), (json{{"revoked", false}}));
  ASSERT_TRUE(f.call("lock_setup", {{"secret", "1357"}, {"touchId", false}}));
  time.join();
  f.core->drain();

  const bool sealed = f.core->lock_state.inspect([](const LockState& s) { return s.vault && s.vault->tok; });
  EXPECT_FALSE(sealed);
  for (const auto& linked : linked_events(f)) EXPECT_EQ(linked["linked"], false);
  f.call("lock_now");
  auto unlocked = f.call("unlock", {{"secret", "1357"}});
  EXPECT_TRUE(unlocked) << unlocked.error();
}

}  // namespace
}  // namespace zuzu
