// A keyring that cannot be reached at start-up is not "no vault": the page is told, nothing is
// created over the vault it may hold, and the core keeps asking until it answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/headless_process.h"

namespace zuzu {
namespace {

using testing::HeadlessProcess;

// Compared as a whole with both the keyring member of the lock state and the error of refused
// calls, so the page and the caller get the same words.
constexpr const char* kKeyringText = "can't reach your system keyring — Zuzu will keep trying";

class KeyringDown : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run side by side out of each other's store;
    // remove_all clears what an earlier run with the same id may have left.
    dir_ = std::filesystem::temp_directory_path() /
           ("zuzu-keyring-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Each driver started by one test gets the same store file and config directory, so a later one
  // finds the vault an earlier one wrote. The down flag changes only whether that store can be
  // reached.
  std::unique_ptr<HeadlessProcess> start(bool down) {
    std::vector<std::string> flags{"--manual-clock", "--store", (dir_ / "store.json").string(),
                                   "--config-dir", (dir_ / "config").string(), "--kdf", "8,1,1"};
    if (down) flags.push_back("--store-down");
    return std::make_unique<HeadlessProcess>(flags);
  }
  // A missing file reads as empty text, not as an error, so a caller comparing two readings must
  // first make sure there was something to read.
  std::string store_text() {
    std::ifstream in(dir_ / "store.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

TEST_F(KeyringDown, NeverSetsUpOverTheVaultAndRetriesUntilItAnswers) {
  // The temporary driver is destroyed at the end of this statement, before the second one starts
  // on the same file.
  start(false)->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  const std::string before = store_text();
  // Without this, two empty readings would pass the "untouched" comparison further down.
  ASSERT_NE(before.find("vault"), std::string::npos);

  auto d = start(true);
  const json state = d->call("status")["ok"]["lock"];
  EXPECT_EQ(state["setup"], false) << "no invitation to set a PIN over the real vault";
  EXPECT_EQ(state["locked"], true);
  EXPECT_EQ(state["keyring"], kKeyringText);
  EXPECT_EQ(d->call("lock_setup", {{"secret", "1357"}, {"touchId", false}})["err"], kKeyringText);
  // Even the right PIN gets the keyring message, not E_WRONG: with no vault read there is nothing
  // to try it against.
  EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["err"], kKeyringText);
  d->call("driver.clock.advance", {{"ms", 5000}});  // a retry while it is still down
  EXPECT_EQ(d->call("lock_state")["ok"]["keyring"], kKeyringText);
  EXPECT_EQ(store_text(), before) << "the stored vault is untouched";

  d->call("driver.store.up");
  d->call("driver.clock.advance", {{"ms", 5000}});  // the watchdog's next pass asks again
  const auto lock = d->wait_events("lock", 1);
  ASSERT_EQ(lock.size(), 1u) << "the page learns the keyring is back";
  // Once the store answers, the member is left out altogether, not sent as null or as an empty
  // text.
  EXPECT_FALSE(lock[0].contains("keyring"));
  EXPECT_EQ(lock[0]["setup"], false);
  // The kind can only come from the stored vault, so this shows that it was really read again.
  EXPECT_EQ(lock[0]["kind"], "pin");
  EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["ok"]["locked"], false);
}

TEST_F(KeyringDown, AnUnlockAsksAgainAtOnce) {
  start(false)->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  auto d = start(true);
  // The clock is not advanced after this, so no timed retry can be what makes the unlock succeed.
  d->call("driver.store.up");
  // Before any watchdog pass: the attempt itself reads the store again.
  EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["ok"]["locked"], false);
}

TEST_F(KeyringDown, AFreshStartWithoutAKeyringIsNotSetup) {
  auto d = start(true);
  // Here false means that setup is not offered while the store is unreachable, although it holds
  // no vault; the false in the last line means that setup has been done.
  EXPECT_EQ(d->call("lock_state")["ok"]["setup"], false);
  EXPECT_EQ(d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}})["err"], kKeyringText);
  d->call("driver.store.up");
  EXPECT_EQ(d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}})["ok"]["setup"], false);
}

}  // namespace
}  // namespace zuzu
