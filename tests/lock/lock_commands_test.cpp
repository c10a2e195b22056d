// The lock commands, the watchdog and the start-up unlock, driven through zuzu-headless with a
// store file and a manual clock, as the page and outside tests see them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/headless_process.h"

namespace zuzu {
namespace {

using testing::HeadlessProcess;

class LockCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zuzu-lock-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Calling it again within a test acts as a restart: the new driver reads the store and config
  // the last one left. The kdf flag's three numbers end up as m, t and p in the stored vault.
  std::unique_ptr<HeadlessProcess> start() {
    return std::make_unique<HeadlessProcess>(std::vector<std::string>{
        "--manual-clock", "--store", (dir_ / "store.json").string(), "--config-dir",
        (dir_ / "config").string(), "--kdf", "8,1,1"});
  }
  // The store holds each entry as text, so the vault is JSON inside a JSON string and has to be
  // parsed a second time.
  json stored_vault(HeadlessProcess& d) {
    return json::parse(d.call("driver.store")["ok"]["vault"].get<std::string>());
  }
  // Replaces the whole file, dropping entries that are not passed in. The temporary stream closes
  // at the end of the statement, so the text is complete before a driver is started on it.
  void write_store(const json& entries) {
    std::ofstream(dir_ / "store.json") << entries.dump();
  }

  std::filesystem::path dir_;
};

// Also what a policy that fails its MAC is reset to, so a changed default has to be changed here
// for both uses. Tests alter single members of a copy, since set_lock_policy is sent the full
// policy.
json default_policy() {
  return {{"onLaunch", true},   {"everyTrade", true},   {"idleMin", 15}, {"onSleep", true},
          {"gateViews", false}, {"hideDetails", true}, {"touchId", false}};
}

TEST_F(LockCommands, FirstStartReportsSetup) {
  auto d = start();
  // With no vault the core already reports itself locked, with a null kind and the default policy,
  // so the page has a full state to show before setup.
  const json expected = {
      {"linked", false},
      {"lock",
       {{"setup", true},
        {"locked", true},
        {"live", false},
        {"kind", nullptr},
        {"policy", default_policy()},
        {"bio", false},
        {"fails", 0},
        {"maxFails", 10},
        {"waitMs", 0},
        {"tampered", false}}},
      {"paused", false},
      {"prefs", {{"clipboard", false}, {"calls", false}}},
      {"origin", "https://korvalle.trade"},
      {"version", "0.3.1"},
      {"ai", 0}};
  // Comparing the dumped texts makes member order and number format count as well as the values.
  EXPECT_EQ(d->call("status")["ok"].dump(), expected.dump()) << "member for member, in order";
}

TEST_F(LockCommands, SetupRefusesWeakSecretsAndStoresTheVault) {
  auto d = start();
  // All-digit secrets are judged as PINs whatever their length: "123456789" is long enough for a
  // passphrase but gets the PIN message. "abcdefg" is one character short, and "correct\thorse"
  // fails only for its tab.
  const std::pair<const char*, const char*> refused[] = {
      {"1234", "that PIN is too easy to guess — avoid 1111 or 1234-style PINs"},
      {"9876", "that PIN is too easy to guess — avoid 1111 or 1234-style PINs"},
      {"0000", "that PIN is too easy to guess — avoid 1111 or 1234-style PINs"},
      {"123", "a PIN is 4–8 digits (or use a passphrase of 8+ characters)"},
      {"123456789", "a PIN is 4–8 digits (or use a passphrase of 8+ characters)"},
      {"abcdefg", "a passphrase is 8–128 characters"},
      {"correct\thorse", "no control characters, please"},
  };
  for (const auto& [secret, text] : refused) {
    EXPECT_EQ(d->call("lock_setup", {{"secret", secret}, {"touchId", false}})["err"], text)
        << secret;
  }
  // Refusal comes before any effect: no event is sent and no entry is written.
  EXPECT_TRUE(d->events().empty());
  EXPECT_EQ(d->call("driver.store")["ok"], json::object());

  auto state = d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}})["ok"];
  EXPECT_EQ(state["setup"], false);
  EXPECT_EQ(state["locked"], false);
  EXPECT_EQ(state["kind"], "pin");
  auto lock = d->wait_events("lock", 1);
  ASSERT_EQ(lock.size(), 1u);
  EXPECT_EQ(lock[0]["why"], "setup");

  const json vault = stored_vault(*d);
  // Keys are collected in stored order, which is not alphabetical, so moving a member in the
  // writer breaks this test as surely as renaming one.
  std::vector<std::string> keys;
  for (auto& [key, value] : vault.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"v", "kind", "salt", "kdf", "wdek", "tok", "policy",
                                            "mac", "attempts"}));
  // The failure count is kept inside the vault entry, next to the policy and its MAC.
  EXPECT_EQ(vault["attempts"].dump(), R"({"fails":0,"until":0})");
  EXPECT_EQ(vault["kdf"].dump(), R"({"m":8,"t":1,"p":1})");
}

TEST_F(LockCommands, WrongSecretsWaitThenWipe) {
  auto d = start();
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  // Setup leaves the core open, so it has to be locked before wrong secrets are tried.
  d->call("lock_now");
  // The error text carries two numbers, the tries left and the wait in milliseconds; advance_after
  // is that wait, so the next try is not answered with E_WAIT.
  struct Step {
    const char* err;
    std::uint64_t advance_after;
  };
  // Three misses cost no wait; from the fourth on it grows through 30 s and 1, 2, 5, 15 and 30
  // minutes. With 10 tries allowed, the ninth miss leaves one.
  const Step steps[] = {
      {"E_WRONG 9 0", 0},           {"E_WRONG 8 0", 0},           {"E_WRONG 7 0", 0},
      {"E_WRONG 6 30000", 30000},   {"E_WRONG 5 60000", 60000},   {"E_WRONG 4 120000", 120000},
      {"E_WRONG 3 300000", 300000}, {"E_WRONG 2 900000", 900000}, {"E_WRONG 1 1800000", 1800000},
  };
  for (const auto& step : steps) {
    // Setup would refuse 1111 as too easy, but unlock makes no such check and counts it as an
    // ordinary miss.
    EXPECT_EQ(d->call("unlock", {{"secret", "1111"}})["err"], step.err);
    if (std::string(step.err) == "E_WRONG 6 30000") {
      // 10 s into the 30 s wait the right PIN is told 20000, and the count stays at 4 because the
      // secret is not tried. The 20 s below complete the wait, so the loop skips its usual
      // advance.
      d->call("driver.clock.advance", {{"ms", 10000}});
      EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["err"], "E_WAIT 20000")
          << "even the right secret waits";
      EXPECT_EQ(d->call("lock_state")["ok"]["fails"], 4);
      d->call("driver.clock.advance", {{"ms", 20000}});
      continue;
    }
    d->call("driver.clock.advance", {{"ms", step.advance_after}});
  }
  auto failures = d->events();
  ASSERT_FALSE(failures.empty());
  // A failed try also sends a lock event, with no reason but with the new count, here 9 after nine
  // misses.
  EXPECT_EQ(failures.back()["payload"]["why"], nullptr);
  EXPECT_EQ(failures.back()["payload"]["fails"], 9);

  EXPECT_EQ(d->call("unlock", {{"secret", "1111"}})["err"], "E_WIPED");
  auto linked = d->wait_events("linked", 1);
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked[0],
            (json{{"linked", false},
                  {"why",
                   "10 wrong PINs — Zuzu wiped her saved login. Set a new PIN and connect again "
                   "(/desktop in @korvallebot)."}}));
  // Being the last event puts it after "linked": the page hears of the lost login first and of the
  // lock second.
  auto lock = d->events().back();
  EXPECT_EQ(lock["event"], "lock");
  EXPECT_EQ(lock["payload"]["why"], "wiped");
  EXPECT_EQ(d->call("driver.store")["ok"], json::object()) << "all three entries are gone";
  // After the wipe the core is back at first start, so a new PIN can be set without a restart.
  auto state = d->call("lock_state")["ok"];
  EXPECT_EQ(state["setup"], true);
  EXPECT_EQ(state["live"], false);
}

TEST_F(LockCommands, RightSecretUnlocksAndNullAsksForThePin) {
  auto d = start();
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  d->call("lock_now");
  // Touch ID was declined at setup, so a call without a secret has no other way in. The answer is
  // an error of its own, not a wrong try.
  EXPECT_EQ(d->call("unlock", {{"secret", nullptr}})["err"], "E_NEED_PIN");
  EXPECT_EQ(d->call("unlock")["err"], "E_NEED_PIN") << "absent is the same as null";
  EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["ok"]["locked"], false);
  EXPECT_EQ(d->events().back()["payload"]["why"], nullptr);
}

TEST_F(LockCommands, LockNowAlwaysTellsThePage) {
  auto d = start();
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  d->call("lock_now");
  d->call("lock_now");
  // Three are expected because setup sent the first, at index 0; the two lock_now calls follow.
  auto locks = d->wait_events("lock", 3);
  ASSERT_EQ(locks.size(), 3u);
  EXPECT_EQ(locks[1]["why"], "locked");
  EXPECT_EQ(locks[2]["why"], "locked") << "already locked still emits";
}

TEST_F(LockCommands, IdleLockAfterThePolicyMinutes) {
  auto d = start();
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  json policy = default_policy();
  policy["idleMin"] = 5;
  // Asserted, because with the default 15 minutes still in force the 305 s below would never lock.
  ASSERT_TRUE(d->call("set_lock_policy", {{"secret", "2580"}, {"policy", policy}}).contains("ok"));
  d->call("activity");
  // Five minutes are 300000 ms: 299000 stays just under, and 6000 more make 305000, which leaves
  // the 5 s watchdog a pass beyond the limit.
  d->call("driver.clock.advance", {{"ms", 299000}});
  EXPECT_EQ(d->call("lock_state")["ok"]["locked"], false);
  d->call("driver.clock.advance", {{"ms", 6000}});
  EXPECT_EQ(d->call("lock_state")["ok"]["locked"], true);
  EXPECT_EQ(d->events().back()["payload"]["why"], "you were away");
}

// Idle time is measured on the monotonic clock: setting the wall clock back an hour used to
// postpone the idle lock by that hour.
TEST_F(LockCommands, IdleLockIgnoresTheWallClockGoingBack) {
  auto d = start();
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  json policy = default_policy();
  policy["idleMin"] = 5;
  ASSERT_TRUE(d->call("set_lock_policy", {{"secret", "2580"}, {"policy", policy}}).contains("ok"));
  d->call("activity");
  // By the wall clock the idle time would end at 305 s less 3600 s, far below zero, and the lock
  // would not come. The same steps as in the test above must still lock.
  d->call("driver.clock.back", {{"ms", 3600000}});
  d->call("driver.clock.advance", {{"ms", 299000}});
  EXPECT_EQ(d->call("lock_state")["ok"]["locked"], false);
  d->call("driver.clock.advance", {{"ms", 6000}});
  EXPECT_EQ(d->call("lock_state")["ok"]["locked"], true);
  EXPECT_EQ(d->events().back()["payload"]["why"], "you were away");
}

TEST_F(LockCommands, SleepLocksOnlyWhenThePolicySaysSo) {
  for (bool on_sleep : {true, false}) {
    auto d = start();
    d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
    json policy = default_policy();
    policy["onSleep"] = on_sleep;
    d->call("set_lock_policy", {{"secret", "2580"}, {"policy", policy}});
    d->call("driver.clock.advance", {{"ms", 5000}});
    // The 25 s jump between two ordinary 5 s steps plays the sleep. All three add up to 35 s, far
    // under the 15 idle minutes, so the idle lock cannot be what closes it.
    d->call("driver.clock.jump", {{"ms", 25000}});
    d->call("driver.clock.advance", {{"ms", 5000}});
    EXPECT_EQ(d->call("lock_state")["ok"]["locked"], on_sleep) << on_sleep;
    if (on_sleep) {
      EXPECT_EQ(d->events().back()["payload"]["why"], "the Mac went to sleep");
    }
    // The driver goes before its file is removed, and the file must go because the next round
    // calls lock_setup and needs a store without a vault.
    d.reset();
    std::filesystem::remove(dir_ / "store.json");
  }
}

TEST_F(LockCommands, PolicyIsValidatedBeforeTheSecretIsTried) {
  auto d = start();
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  json policy = default_policy();
  policy["idleMin"] = 10;
  // The secret is wrong as well, so which error comes back shows the order of the checks. Trying
  // the secret first would use up one of the ten tries over a mere bad setting.
  EXPECT_EQ(d->call("set_lock_policy", {{"secret", "0000"}, {"policy", policy}})["err"],
            "auto-lock must be off, 5, 15, 30 or 60 minutes");
  // Back to an allowed value, so that touchId is the only thing left to refuse.
  policy["idleMin"] = 5;
  policy["touchId"] = true;
  EXPECT_EQ(d->call("set_lock_policy", {{"secret", "0000"}, {"policy", policy}})["err"],
            "Touch ID isn't available on this computer");
  EXPECT_EQ(d->call("lock_state")["ok"]["fails"], 0) << "no attempt was counted";
  // Here the secret is right and the policy is malformed: idleMin is a text and the other members
  // are absent. That fails as an argument error, before the policy's values are judged.
  EXPECT_TRUE(d->call("set_lock_policy", {{"secret", "2580"}, {"policy", {{"idleMin", "5"}}}})["err"]
                  .get<std::string>()
                  .starts_with("invalid args `policy` for command `set_lock_policy`: "));
}

TEST_F(LockCommands, ChangeSecretKeepsTokenAndMac) {
  auto d = start();
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
  const json before = stored_vault(*d);
  auto changed =
      d->call("change_secret", {{"oldSecret", "2580"}, {"newSecret", "a long passphrase"}});
  ASSERT_TRUE(changed.contains("ok")) << changed.dump();
  EXPECT_EQ(changed["ok"]["kind"], "pass");
  const json after = stored_vault(*d);
  // tok and mac stay the same to the byte, so neither depends on the secret; the salt is new. A
  // change that re-created them would fail here even if unlocking still worked.
  EXPECT_EQ(after["tok"], before["tok"]);
  EXPECT_EQ(after["mac"], before["mac"]);
  EXPECT_NE(after["salt"], before["salt"]);
  d->call("lock_now");
  // The old PIN now counts as a first miss, with 9 tries left and no wait, so the passphrase can
  // be tried straight after it.
  EXPECT_EQ(d->call("unlock", {{"secret", "2580"}})["err"], "E_WRONG 9 0");
  EXPECT_TRUE(d->call("unlock", {{"secret", "a long passphrase"}}).contains("ok"));
}

TEST_F(LockCommands, TamperedPolicyIsResetAndQuickKeyUnlocksAtStart) {
  {
    auto d = start();
    d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});
    json policy = default_policy();
    policy["onLaunch"] = false;
    ASSERT_TRUE(d->call("set_lock_policy", {{"secret", "2580"}, {"policy", policy}}).contains("ok"));
    // Turning onLaunch off is what puts this entry in the store; the next driver uses it to open
    // with no secret given.
    EXPECT_TRUE(d->call("driver.store")["ok"].contains("quick-key"));
  }
  {
    auto d = start();
    EXPECT_EQ(d->call("lock_state")["ok"]["locked"], false) << "quick key opened it at start";
  }
  // Someone edits the stored policy: the MAC no longer matches.
  auto entries = json::parse(std::ifstream(dir_ / "store.json"));
  json vault = json::parse(entries["vault"].get<std::string>());
  // Only the policy inside the vault text is changed; its mac and the quick-key entry stay as they
  // were. Nothing may be running now: the blocks above end their drivers before the file is
  // rewritten.
  vault["policy"]["idleMin"] = 0;
  vault["policy"]["onLaunch"] = true;
  entries["vault"] = vault.dump();
  write_store(entries);
  {
    auto d = start();
    // The quick key is still in the store, yet the start stays locked.
    EXPECT_EQ(d->call("lock_state")["ok"]["locked"], true);
    // The PIN still opens the vault, as the edit touched only the policy. The state then reports
    // the tampering, shows the defaults instead of the edited values, and the quick key is
    // removed, since the defaults lock on launch.
    auto state = d->call("unlock", {{"secret", "2580"}})["ok"];
    EXPECT_EQ(state["locked"], false);
    EXPECT_EQ(state["tampered"], true);
    EXPECT_EQ(state["policy"], default_policy());
    EXPECT_FALSE(d->call("driver.store")["ok"].contains("quick-key"));
  }
}

TEST_F(LockCommands, CorruptVaultNeverStopsStartUp) {
  // The entry exists but its text does not parse; the core then starts as if there were no vault
  // and offers setup.
  write_store({{"vault", "{not json"}});
  auto d = start();
  EXPECT_EQ(d->call("lock_state")["ok"]["setup"], true);
}

TEST_F(LockCommands, OpenTxOnlyWhileOpenAndOnlyKnownLinks) {
  // The two accepted shapes: 0x with 64 hex digits, 66 characters in all, and 88 base58
  // characters.
  const std::string evm = "0x" + std::string(64, 'a');
  const std::string sol(88, '5');
  auto d = start();
  EXPECT_EQ(d->call("open_tx", {{"chain", "ETH"}, {"hash", evm}})["err"], "locked")
      << "no vault";
  d->call("lock_setup", {{"secret", "2580"}, {"touchId", false}});

  // An empty opened text marks a case that must be refused; otherwise it is the full link
  // expected.
  struct Case {
    std::string chain, hash, opened;
  };
  // Refused in turn: a chain with a leading blank, no chain, a capital X, one digit short, a
  // lower-case l, which base58 leaves out, a hash of the other chain's shape, and an é that makes
  // 66 characters but 67 bytes in UTF-8.
  const Case cases[] = {
      {"ETH", evm, "https://etherscan.io/tx/" + evm},
      {"Robinhood Chain", evm, "https://explorer.chain.robinhood.com/tx/" + evm},
      {"base", evm, "https://basescan.org/tx/" + evm},
      {"solana", sol, "https://solscan.io/tx/" + sol},
      {" eth", evm, ""},
      {"", evm, ""},
      {"eth", "0X" + std::string(64, 'a'), ""},
      {"eth", "0x" + std::string(63, 'a'), ""},
      {"sol", sol.substr(0, 87) + "l", ""},
      {"eth", sol, ""},
      {"eth", "0x" + std::string(63, 'a') + "é", ""},
  };
  std::vector<std::string> expected_opened;
  for (const auto& c : cases) {
    auto answer = d->call("open_tx", {{"chain", c.chain}, {"hash", c.hash}});
    if (c.opened.empty()) {
      EXPECT_EQ(answer["err"], "no explorer link for that") << c.chain << " " << c.hash;
    } else {
      EXPECT_TRUE(answer.contains("ok")) << c.chain;
      expected_opened.push_back(c.opened);
    }
  }
  // Comparing the whole list checks the order and also that the refused cases opened nothing.
  EXPECT_EQ(d->call("driver.opened")["ok"], json(expected_opened));
  EXPECT_TRUE(d->call("open_tx", {{"chain", "eth"}, {"hash", 5}})["err"]
                  .get<std::string>()
                  .starts_with("invalid args `hash` for command `open_tx`: "));
  d->call("lock_now");
  EXPECT_EQ(d->call("open_tx", {{"chain", "ETH"}, {"hash", evm}})["err"], "locked");
  // The refused call after locking must leave the list at its four links.
  EXPECT_EQ(d->call("driver.opened")["ok"].size(), expected_opened.size());
}

}  // namespace
}  // namespace zuzu
