// A passphrase sent with a command leaves no copy in the program once the command has answered:
// not in the input line, the parser's buffers, the argument value nor the key derivation.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/headless_process.h"
#include "support/memory_scan.h"

namespace zuzu {
namespace {

using testing::HeadlessProcess;
using testing::occurrences;

TEST(SecretResidue, APassphraseIsGoneOnceItsCommandsAnswered) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zuzu-residue-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  HeadlessProcess d({"--manual-clock", "--store", (dir / "store.json").string(), "--config-dir",
                     (dir / "config").string(), "--kdf", "8,1,1"});
  const std::string passphrase = "quiet-umbrella-7f3k-orchard";
  ASSERT_TRUE(d.call("lock_setup", {{"secret", passphrase}, {"touchId", false}}).contains("ok"));
  d.call("lock_now");
  EXPECT_EQ(d.call("unlock", {{"secret", passphrase}})["ok"]["locked"], false);
  EXPECT_EQ(d.call("unlock", {{"secret", 5}})["err"],
            "invalid args `secret` for command `unlock`: invalid type: integer, expected a string");
  EXPECT_EQ(d.call("no_such_command", {{"secret", passphrase}})["err"],
            "command no_such_command not found");
  d.call("status");  // later lines pass through the same buffers

  std::optional<int> left;
  for (int i = 0; i < 20; ++i) {
    left = occurrences(d.pid(), passphrase);
    if (!left || *left == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!left) GTEST_SKIP() << "this process may not read another's memory here";
  EXPECT_EQ(*left, 0) << "copies of the passphrase left in memory";
  EXPECT_EQ(d.finish(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuzu
