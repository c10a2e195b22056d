#include <gtest/gtest.h>

#include "core/security/base64.h"
#include "vault_fixture.h"

namespace zuzu {
namespace {

using sectest::kPin;
using sectest::kStart;
using sectest::kToken;
using sectest::VaultTest;

TEST(LockStateDefaults, NewVaultsUseTheShippedCostAndStartLocked) {
  const LockState state;
  EXPECT_EQ(state.new_vault_kdf, (Kdf{65536, 3, 1}));
  EXPECT_FALSE(state.unlocked);
  EXPECT_FALSE(state.vault || state.token || state.data_key || state.tampered);
}

TEST_F(VaultTest, FreshVaultRecordHasTheFixedShape) {
  create();
  const auto record = stored();
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"v", "kind", "salt", "kdf", "wdek", "tok", "policy",
                                            "mac", "attempts"}));
  EXPECT_EQ(record["v"], 1);
  EXPECT_EQ(record["kind"], "pin");
  EXPECT_EQ(record["kdf"].dump(), R"({"m":8,"t":1,"p":1})");  // the parameters actually used
  EXPECT_TRUE(record["tok"].is_null());
  EXPECT_EQ(record["attempts"].dump(), R"({"fails":0,"until":0})");
  EXPECT_EQ(record["policy"].dump(), serialize_policy(default_policy()));
  EXPECT_EQ(record["salt"].get<std::string>().size(), 44u);
  EXPECT_EQ(record["mac"].get<std::string>().size(), 44u);
  EXPECT_EQ(record["wdek"].get<std::string>().size(), 96u);
  // Compact: the stored text is exactly the serialised record.
  EXPECT_EQ(store.entries.at("vault"), serialize_vault_file(*state.vault));

  EXPECT_TRUE(state.unlocked);
  ASSERT_TRUE(state.data_key.has_value());
  EXPECT_EQ(state.data_key->size(), 32u);
  EXPECT_EQ(state.last_activity, kStart);
  EXPECT_FALSE(state.token.has_value());
  EXPECT_FALSE(store.has("quick-key"));  // the default policy asks for the secret at launch
  EXPECT_TRUE(vault::verify_policy_mac(*state.data_key, state.vault->policy, state.vault->mac));
}

TEST_F(VaultTest, CreateMovesAWellFormedDeviceTokenIntoTheVault) {
  store.entries["device-token"] = kToken;
  create();
  EXPECT_FALSE(store.has("device-token"));
  ASSERT_TRUE(state.token.has_value());
  EXPECT_EQ(state.token->view(), kToken);
  EXPECT_EQ(stored()["tok"].get<std::string>().size(), 116u);
  EXPECT_TRUE(vault::has_device_token(state, store));
}

TEST_F(VaultTest, CreateLeavesAMalformedDeviceTokenAlone) {
  store.entries["device-token"] = kToken.substr(1);
  create();
  EXPECT_TRUE(stored()["tok"].is_null());
  EXPECT_TRUE(store.has("device-token"));
  EXPECT_FALSE(state.token.has_value());
}

TEST_F(VaultTest, CreateRefusals) {
  EXPECT_EQ(vault::create_vault(state, store, "1234", false, false, kStart).error(),
            "that PIN is too easy to guess — avoid 1111 or 1234-style PINs");
  EXPECT_FALSE(state.vault.has_value());
  EXPECT_TRUE(store.entries.empty());

  create();
  EXPECT_EQ(vault::create_vault(state, store, "13579", false, false, kStart).error(),
            "a PIN is already set — change it in Settings");
}

TEST_F(VaultTest, CreateReportsAKeyDerivationRefusal) {
  state.new_vault_kdf = Kdf{8, 0, 1};
  EXPECT_EQ(vault::create_vault(state, store, kPin, false, false, kStart).error(),
            "Time cost is too small");
  EXPECT_FALSE(state.vault.has_value());
}

TEST_F(VaultTest, CreateWithAFailedSaveKeepsTheVaultLockedInMemory) {
  store.failing.insert("vault");
  store.entries["device-token"] = kToken;
  EXPECT_EQ(vault::create_vault(state, store, kPin, false, false, kStart).error(),
            "keychain: denied");
  EXPECT_TRUE(state.vault.has_value());
  EXPECT_FALSE(state.unlocked);
  // The plain token is deleted only after the vault holding it was written.
  EXPECT_TRUE(store.has("device-token"));
}

TEST_F(VaultTest, TouchUnlockNeedsBothTheWishAndBiometrics) {
  const struct {
    bool wish, available, touch;
  } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
  for (const auto& c : cases) {
    state = LockState{};
    state.new_vault_kdf = Kdf{8, 1, 1};
    store.entries.clear();
    ASSERT_TRUE(vault::create_vault(state, store, kPin, c.wish, c.available, kStart));
    EXPECT_EQ(state.vault->policy.touchId, c.touch);
    // A touch unlock reads the quick key, so it exists exactly when touch is on.
    EXPECT_EQ(store.has("quick-key"), c.touch);
  }
}

TEST_F(VaultTest, PassphraseVaultRecordsItsKind) {
  create("correct horse");
  EXPECT_EQ(stored()["kind"], "pass");
}

// A store that fails at start-up used to read as "no vault", and the next PIN set up replaced
// the real vault.
TEST_F(VaultTest, AStoreThatCannotBeReadIsNotNoVault) {
  create();
  const std::string before = store.entries.at("vault");
  store.unavailable = true;
  restart();
  EXPECT_TRUE(state.store_unavailable);
  EXPECT_FALSE(state.vault.has_value());
  const auto made = vault::create_vault(state, store, "1357", false, false, kStart);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), vault::kKeyringUnavailable);
  EXPECT_EQ(attempt(kPin, kStart), vault::kKeyringUnavailable);
  EXPECT_EQ(store.entries.at("vault"), before);

  store.unavailable = false;
  restart();
  EXPECT_FALSE(state.store_unavailable);
  EXPECT_EQ(attempt(kPin, kStart), "ok");
}

}  // namespace
}  // namespace zuzu
