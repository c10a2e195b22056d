// The Credential Manager store with the real CredWriteW/CredReadW/CredDeleteW, under a service
// name of the test's own so the program's entries are never touched.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

#include <string>

#include "platform/win/credential_store.h"

namespace zuzu::win {
namespace {

// Runs each test against the real credential store. GoogleTest builds a new fixture per test, but
// the stored entries outlive it, so they have to be removed explicitly.
class CredentialStoreTest : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT has ended the test body early, so entries written before the
  // failure do not reach the next test. Names that were not written are fine to remove.
  void TearDown() override {
    for (const char* entry : {"vault", "quick-key", "device-token", "other"}) store_.remove(entry);
  }
  // The process id in the service name keeps test processes running at the same time out of each
  // other's entries.
  CredentialManagerStore store_{"trade.korvalle.zuzu.test-" + std::to_string(GetCurrentProcessId())};
};

TEST_F(CredentialStoreTest, KeepsEachEntrysTextByteForByte) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a vault record", R"({"v":1,"salt":"c2FsdA==","sealed":"AAEC"})"},
      {"empty", ""},
      {"non-ASCII, stored as UTF-8", "Zuzu \xF0\x9F\x8D\x8C auf B\xC3\xBCrokrat"},
      {"an embedded NUL", std::string("before\0after", 12)},
      {"exactly the largest blob", std::string(kMaxCredentialBytes, 'x')},
  };
  // All cases write the same entry without removing it in between, so each write also has to
  // replace the previous text completely: the empty text follows a longer record and must read
  // back as empty.
  for (const auto& c : cases) {
    ASSERT_TRUE(store_.write("vault", c.text).has_value()) << c.name;
    const auto read = store_.read("vault");
    // A read has two layers: the outer result tells whether the store answered, the inner optional
    // whether the entry exists. An empty text must come back as a present value, not as absent.
    ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error();
    ASSERT_TRUE(read->has_value()) << c.name;
    EXPECT_EQ(**read, c.text) << c.name;
  }
}

TEST_F(CredentialStoreTest, EntriesAreApartAndAMissingOneReadsAsAbsent) {
  ASSERT_TRUE(store_.write("vault", "v").has_value());
  ASSERT_TRUE(store_.write("device-token", "t").has_value());
  EXPECT_EQ(store_.read("vault").value(), "v");
  EXPECT_EQ(store_.read("device-token").value(), "t");
  // Not found is an answer, not a failure: the core tells "no vault" from "no store".
  const auto missing = store_.read("quick-key");
  ASSERT_TRUE(missing.has_value()) << missing.error();
  EXPECT_FALSE(missing->has_value());

  store_.remove("vault");
  EXPECT_EQ(store_.read("vault").value(), std::nullopt);
  EXPECT_EQ(store_.read("device-token").value(), "t") << "removing one entry keeps the others";
  store_.remove("vault");  // already gone: ignored
  store_.remove("never-written");
}

TEST_F(CredentialStoreTest, RefusesATextLargerThanWindowsKeepsAndKeepsTheOldOne) {
  ASSERT_TRUE(store_.write("vault", "old").has_value());
  // One byte over the limit; the exact limit is accepted in the byte-for-byte test, so the two pin
  // the boundary from both sides.
  const auto refused = store_.write("vault", std::string(kMaxCredentialBytes + 1, 'x'));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("keychain: ")) << refused.error();
  EXPECT_EQ(store_.read("vault").value(), "old");
}

TEST_F(CredentialStoreTest, IsAGenericCredentialNamedAfterTheServiceAndTheEntry) {
  ASSERT_TRUE(store_.write("device-token", "t").has_value());
  const std::wstring target = store_.target("device-token");
  EXPECT_EQ(target, L"trade.korvalle.zuzu.test-" + std::to_wstring(GetCurrentProcessId()) +
                        L"/device-token");
  CREDENTIALW* found = nullptr;
  // Reads through the Windows API directly, so the name and type are checked independently of the
  // store's own read. The assertion also guards the dereferences of `found` below.
  ASSERT_TRUE(CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found));
  EXPECT_STREQ(found->UserName, L"device-token");
  EXPECT_EQ(found->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  // CredReadW allocates the record, and the caller has to release it with CredFree.
  CredFree(found);
  // Only the name is computed for the default service; nothing is read or written under it.
  EXPECT_EQ(CredentialManagerStore().target("vault"), L"trade.korvalle.zuzu/vault");
}

}  // namespace
}  // namespace zuzu::win
