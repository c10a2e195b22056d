// After the login is dropped, the device token is nowhere in the program's memory: not in the
// link answer it came in, its parsed value, the authorization headers of the requests that
// carried it, nor the HTTP and TLS libraries' buffers. The driver's memory is read the way a
// debugger would, through /proc.
#include <thread>

#include "features/feature_fixture.h"
#include "support/memory_scan.h"

namespace zuzu {
namespace {

using testing::FeatureTest;
using testing::occurrences;

class TokenResidue : public FeatureTest {};

TEST_F(TokenResidue, NoCopyOfTheTokenOutlivesTheLogin) {
  auto& d = start();
  d.call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  auto code = d.call("link_start");
  ASSERT_TRUE(code.contains("ok")) << code.dump();
  ASSERT_TRUE(service_->decide_link(code["ok"]["userCode"].get<std::string>(), "approve"));
  d.call("driver.clock.advance", {{"ms", 3000}});
  ASSERT_EQ(d.wait_events("linked", 1).size(), 1u);
  ASSERT_TRUE(service_->wait_for_streams(1, std::chrono::seconds(10)));
  // A few authorised requests, each with its own header.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(d.call("positions").contains("ok"));

  std::string token;
  for (const auto& r : service_->requests()) {
    if (r["path"] == "/api/desktop/positions") {
      token = r["headers"]["authorization"].get<std::string>().substr(7);  // after "Bearer "
    }
  }
  ASSERT_EQ(token.size(), 46u);
  const auto before = occurrences(d.pid(), token);
  if (!before) GTEST_SKIP() << "this process may not read another's memory here";
  EXPECT_GE(*before, 1) << "the watch sees the token while it is in use";

  EXPECT_TRUE(d.call("unlink").contains("ok"));
  ASSERT_EQ(d.wait_events("linked", 2).size(), 2u);
  // The alert stream ends at its next check; give it a moment to let go of its copy.
  std::optional<int> after;
  for (int i = 0; i < 100; ++i) {
    after = occurrences(d.pid(), token);
    if (after && *after == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after, 0) << "copies of the token left in memory after unlink";
}

}  // namespace
}  // namespace zuzu
