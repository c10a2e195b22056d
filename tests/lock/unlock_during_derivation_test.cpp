// The key derivation of an unlock runs without holding the lock state: the UI's lock commands
// answer while it runs, and a lock that comes in meanwhile wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/headless_process.h"

namespace zuzu {
namespace {

using testing::HeadlessProcess;

class UnlockDuringDerivation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zuzu-derive-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A vault whose secret takes the most passes a record may ask for: each attempt derives for
  // a second or more, far longer than any UI command needs.
  std::unique_ptr<HeadlessProcess> start(const std::string& kdf = "65536,32,1") {
    return std::make_unique<HeadlessProcess>(std::vector<std::string>{
        "--manual-clock", "--store", (dir_ / "store.json").string(), "--config-dir",
        (dir_ / "config").string(), "--kdf", kdf});
  }

  std::filesystem::path dir_;
};

TEST_F(UnlockDuringDerivation, UiCommandsAnswerAndALockNowWins) {
  auto d = start();
  ASSERT_TRUE(d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}}).contains("ok"));
  d->call("lock_now");

  const int unlock = d->send("unlock", {{"secret", "2580"}});
  // Let the pool start the derivation (it runs for a second or more from here).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(d->call("lock_state").contains("ok"));
  EXPECT_TRUE(d->call("status").contains("ok"));
  EXPECT_TRUE(d->call("activity").contains("ok"));
  EXPECT_TRUE(d->call("lock_now").contains("ok"));
  EXPECT_FALSE(d->answered(unlock)) << "the UI commands did not wait for the derivation";

  EXPECT_EQ(d->wait_answer(unlock)["err"], "E_LOCKED") << "the lock that came meanwhile wins";
  const json state = d->call("lock_state")["ok"];
  EXPECT_EQ(state["locked"], true);
  EXPECT_EQ(state["fails"], 0) << "the secret was right: nothing counted";

  // Without a lock in between, the same secret opens.
  EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["ok"]["locked"], false);
}

TEST_F(UnlockDuringDerivation, SetupDerivesWithoutHoldingTheLockState) {
  auto d = start();
  const int setup = d->send("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(d->call("lock_state")["ok"]["setup"], true);
  EXPECT_TRUE(d->call("status").contains("ok"));
  EXPECT_FALSE(d->answered(setup)) << "the UI commands did not wait for the derivation";
  EXPECT_EQ(d->wait_answer(setup)["ok"]["locked"], false);
  EXPECT_EQ(d->call("lock_setup", {{"secret", "1357"}, {"touchId", false}})["err"],
            "a PIN is already set — change it in Settings");
}

TEST_F(UnlockDuringDerivation, WaitsNeverOutlastTheLongestStep) {
  {
    auto d = start("8,1,1");
    d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  }
  // An "until" a year ahead, as an edited record or a clock set back would leave it.
  auto store = json::parse(std::ifstream(dir_ / "store.json"));
  auto vault = json::parse(store["vault"].get<std::string>());
  vault["attempts"] = {{"fails", 5}, {"until", 1'767'225'600'000ull + 31'536'000'000ull}};
  store["vault"] = vault.dump();
  std::ofstream(dir_ / "store.json") << store.dump();

  auto d = start("8,1,1");
  EXPECT_EQ(d->call("lock_state")["ok"]["waitMs"], 1800000);
  EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["err"], "E_WAIT 1800000");
  d->call("driver.clock.advance", {{"ms", 1800000}});
  EXPECT_EQ(d->call("lock_state")["ok"]["waitMs"], 0);
}

}  // namespace
}  // namespace zuzu
