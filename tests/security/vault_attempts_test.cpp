// The wrong-secret schedule: free tries, growing waits, and the wipe on the tenth.
#include <gtest/gtest.h>

#include <limits>

#include "core/security/kdf.h"
#include "vault_fixture.h"

namespace zuzu {
namespace {

using sectest::kPin;
using sectest::kStart;
using sectest::VaultTest;

class WrongSecrets : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    store.entries["device-token"] = "kvd-left-over";  // not migrated: malformed
    create();
    vault::lock(state);
    store.entries["quick-key"] = "a quick key";
  }
};

TEST_F(WrongSecrets, ScheduleUpToTheWipe) {
  const struct {
    const char* answer;
    std::uint64_t wait;
  } schedule[] = {
      {"E_WRONG 9 0", 0},           {"E_WRONG 8 0", 0},           {"E_WRONG 7 0", 0},
      {"E_WRONG 6 30000", 30000},   {"E_WRONG 5 60000", 60000},   {"E_WRONG 4 120000", 120000},
      {"E_WRONG 3 300000", 300000}, {"E_WRONG 2 900000", 900000}, {"E_WRONG 1 1800000", 1800000},
  };
  std::uint64_t now = kStart;
  std::uint32_t fails = 0;
  for (const auto& step : schedule) {
    EXPECT_EQ(attempt("1357", now), step.answer);
    ++fails;
    EXPECT_EQ(state.vault->attempts.fails, fails);
    EXPECT_EQ(state.vault->attempts.until, now + step.wait);  // set even when the wait is 0
    // The bookkeeping is written, so a restart does not reset it.
    EXPECT_EQ(stored()["attempts"]["fails"], fails);
    EXPECT_EQ(stored()["attempts"]["until"], now + step.wait);
    now += step.wait + 1;
  }
  EXPECT_EQ(attempt("1357", now), "E_WIPED");
  EXPECT_TRUE(store.entries.empty()) << "vault, quick-key and device-token all deleted";
  EXPECT_FALSE(state.vault.has_value());
  EXPECT_EQ(attempt(kPin, now), "E_SETUP");
}

TEST_F(WrongSecrets, TriesDuringAWaitAreRefusedUncounted) {
  for (int i = 0; i < 4; ++i) (void)attempt("1357", kStart);
  ASSERT_EQ(state.vault->attempts.until, kStart + 30000);
  // Even the right secret waits; the refusal counts nothing and derives nothing.
  EXPECT_EQ(attempt(kPin, kStart + 1000), "E_WAIT 29000");
  EXPECT_EQ(attempt("1357", kStart + 29999), "E_WAIT 1");
  EXPECT_EQ(state.vault->attempts.fails, 4u);
  // The wait survives a restart.
  restart(kStart + 10000);
  EXPECT_EQ(attempt(kPin, kStart + 10000), "E_WAIT 20000");
}

TEST_F(WrongSecrets, TheRightSecretClearsTheCount) {
  for (int i = 0; i < 4; ++i) (void)attempt("1357", kStart);
  EXPECT_EQ(attempt(kPin, kStart + 30000), "ok");
  EXPECT_EQ(state.vault->attempts, Attempts{});
  EXPECT_EQ(stored()["attempts"].dump(), R"({"fails":0,"until":0})");
  EXPECT_EQ(attempt("1357", kStart + 30000), "E_WRONG 9 0");
}

TEST_F(WrongSecrets, AFailedBookkeepingSaveStillCounts) {
  store.failing.insert("vault");
  EXPECT_EQ(attempt("1357", kStart), "E_WRONG 9 0");
  EXPECT_EQ(state.vault->attempts.fails, 1u);
}

TEST_F(WrongSecrets, AnEditedCountNearTheLimitWipesInsteadOfWrapping) {
  edit_stored([](auto& record) { record["attempts"]["fails"] = 4294967295u; });
  restart();
  EXPECT_EQ(attempt("1357", kStart), "E_WIPED");
}

TEST_F(VaultTest, KdfTheLibraryRefusesFailsEveryAttemptUncounted) {
  create();
  for (const auto& kdf :
       {R"({"m":4,"t":1,"p":1})", R"({"m":8,"t":0,"p":1})", R"({"m":8,"t":1,"p":2})"}) {
    edit_stored([&](auto& record) { record["kdf"] = nlohmann::ordered_json::parse(kdf); });
    restart();
    const std::string expected = std::string(kdf).find("\"t\":0") != std::string::npos
                                     ? "Time cost is too small"
                                     : "Memory cost is too small";
    EXPECT_EQ(attempt(kPin, kStart), expected) << kdf;
    EXPECT_EQ(attempt("1357", kStart), expected) << kdf;
    EXPECT_EQ(state.vault->attempts, Attempts{}) << kdf;
  }
}

// An edited "until" (or one written before the clock was set back) far in the future used to
// refuse every attempt for ever; no wait is longer than the schedule's longest.
TEST_F(WrongSecrets, NoWaitOutlastsTheLongestStep) {
  const std::uint64_t untils[] = {kStart + 1'800'001, kStart + 86'400'000ull * 365,
                                  std::numeric_limits<std::uint64_t>::max()};
  for (const std::uint64_t until : untils) {
    edit_stored([&](auto& record) { record["attempts"] = {{"fails", 4}, {"until", until}}; });
    restart();
    EXPECT_EQ(attempt(kPin, kStart), "E_WAIT 1800000") << until;
    EXPECT_EQ(stored()["attempts"]["until"], kStart + 1'800'000) << "written back: " << until;
    EXPECT_EQ(attempt(kPin, kStart + 1'799'999), "E_WAIT 1") << until;
    EXPECT_EQ(attempt(kPin, kStart + 1'800'000), "ok") << until;
  }
}

// A cost past the bound cannot come from this program; deriving with it could run for ever
// (t = 2^32 − 1), so the record counts as damaged and nothing is counted.
TEST_F(VaultTest, CostPastTheBoundIsADamagedRecord) {
  const struct {
    Kdf kdf;
    bool within;
  } cases[] = {
      {{65536, 3, 1}, true},         {{8, 32, 1}, true},
      {{1048576, 3, 1}, true},       // 16 × the shipped memory × passes, exactly
      {{8, 33, 1}, false},           {{8, 4294967295u, 1}, false},
      {{1048576, 4, 1}, false},      {{4294967295u, 1, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(crypto::cost_within_bound(c.kdf), c.within) << c.kdf.m << " " << c.kdf.t;
  }
  create();
  for (const auto& kdf : {R"({"m":8,"t":33,"p":1})", R"({"m":8,"t":4294967295,"p":1})",
                          R"({"m":1048576,"t":4,"p":1})"}) {
    edit_stored([&](auto& record) { record["kdf"] = nlohmann::ordered_json::parse(kdf); });
    restart();
    EXPECT_EQ(attempt(kPin, kStart), "vault damaged") << kdf;
    EXPECT_EQ(attempt("1357", kStart), "vault damaged") << kdf;
    EXPECT_EQ(state.vault->attempts, Attempts{}) << kdf;
  }
  // At the bound the derivation runs (and, with another cost than the record's, finds the
  // secret wrong).
  edit_stored([](auto& record) { record["kdf"] = {{"m", 8}, {"t", 32}, {"p", 1}}; });
  restart();
  EXPECT_EQ(attempt(kPin, kStart), "E_WRONG 9 0");
}

TEST_F(VaultTest, DamagedWrappedKeyMakesEverySecretWrong) {
  create();
  edit_stored([](auto& record) { record["wdek"] = "not base64"; });
  restart();
  EXPECT_EQ(attempt(kPin, kStart), "E_WRONG 9 0");
}

TEST_F(VaultTest, DamagedSaltIsReportedNotCounted) {
  create();
  edit_stored([](auto& record) { record["salt"] = "%%%"; });
  restart();
  EXPECT_EQ(attempt(kPin, kStart), "vault damaged");
  EXPECT_EQ(state.vault->attempts.fails, 0u);
}

TEST(LockErrorStrings, Table) {
  const struct {
    LockError error;
    const char* text;
  } cases[] = {
      {LockError::no_vault(), "E_SETUP"},      {LockError::locked(), "E_LOCKED"},
      {LockError::need_pin(), "E_NEED_PIN"},   {LockError::wrong(30000, 6), "E_WRONG 6 30000"},
      {LockError::wrong(0, 9), "E_WRONG 9 0"}, {LockError::wait(1234), "E_WAIT 1234"},
      {LockError::wiped(), "E_WIPED"},         {LockError::text("vault damaged"), "vault damaged"},
  };
  for (const auto& c : cases) EXPECT_EQ(lock_error_string(c.error), c.text);
}

}  // namespace
}  // namespace zuzu
