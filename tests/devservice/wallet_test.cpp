// Step-up: the service checks the desktop's Ed25519 signature over its challenge before it hands
// out a step-up token, and wallet actions need that token.
#include <array>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <sodium.h>

#include "core/security/labels.h"
#include "devservice/test_client.h"

namespace zuzu::dev::testing {
namespace {

struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  KeyPair() { crypto_sign_keypair(pk.data(), sk.data()); }

  [[nodiscard]] std::string pubkey() const { return base64(pk.data(), pk.size()); }
  [[nodiscard]] std::string sign(const std::string& message) const {
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         sk.data());
    return base64(sig.data(), sig.size());
  }
  static std::string base64(const unsigned char* data, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating NUL
    return out;
  }
};

std::string stepup_message(const std::string& nonce) { return std::string(labels::kStepUp) + ":" + nonce; }

class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    ASSERT_EQ(post(service, "/api/desktop/wallet/enable", {{"pubkey", key.pubkey()}}, bearer(token)).status, 200);
  }
  std::string nonce() {
    return post(service, "/api/desktop/wallet/challenge", json::object(), bearer(token)).value()["nonce"];
  }
  Answer stepup(const std::string& nonce, const std::string& sig) {
    return post(service, "/api/desktop/wallet/stepup", {{"nonce", nonce}, {"sig", sig}}, bearer(token));
  }
  Answer overview(const std::string& stepup_token, const std::string& device) {
    auto headers = bearer(device);
    headers.emplace("x-zuzu-stepup", stepup_token);
    return post(service, "/api/desktop/wallet/overview", json::object(), headers);
  }

  DevService service;
  std::string token = service.issue_token();
  KeyPair key;
};

TEST_F(WalletTest, StateReportsTheRegisteredKey) {
  auto state = post(service, "/api/desktop/wallet/state", {{"pubkey", key.pubkey()}}, bearer(token)).value();
  EXPECT_EQ(state["enabled"], true);
  EXPECT_EQ(state["keyMatches"], true);
  auto other = post(service, "/api/desktop/wallet/state", {{"pubkey", KeyPair().pubkey()}}, bearer(token)).value();
  EXPECT_EQ(other["keyMatches"], false);
  EXPECT_EQ(service.wallet_pubkey(token), key.pubkey());
}

TEST_F(WalletTest, EnablingCanWaitForTheTelegramApproval) {
  const KeyPair fresh;
  const std::string device = service.issue_token();
  auto state = [&] {
    return post(service, "/api/desktop/wallet/state", {{"pubkey", fresh.pubkey()}}, bearer(device)).value();
  };
  auto enable = [&] {
    return post(service, "/api/desktop/wallet/enable", {{"pubkey", fresh.pubkey()}}, bearer(device)).value();
  };
  ASSERT_EQ(post(service, "/__dev/wallet", {{"approval", "telegram"}}).status, 200);

  auto asked = enable();
  EXPECT_EQ(asked["enabled"], false);
  EXPECT_TRUE(asked["expiresAt"].is_number_integer());
  EXPECT_EQ(state()["pending"]["expiresAt"], asked["expiresAt"]);

  ASSERT_EQ(post(service, "/__dev/wallet", {{"outcome", "reject"}}).status, 200);
  EXPECT_EQ(state()["last"], "rejected");
  EXPECT_EQ(state()["enabled"], false);

  enable();
  ASSERT_EQ(post(service, "/__dev/wallet", {{"outcome", "approve"}}).status, 200);
  auto after = state();
  EXPECT_EQ(after["enabled"], true);
  EXPECT_EQ(after["keyMatches"], true);
  EXPECT_TRUE(after["pending"].is_null());
  EXPECT_TRUE(after["last"].is_null());
}

TEST_F(WalletTest, AGoodSignatureOpensASessionForThisDevice) {
  const auto n = nonce();
  auto a = stepup(n, key.sign(stepup_message(n)));
  ASSERT_EQ(a.status, 200) << a.body;
  const std::string stepup_token = a.value()["token"];
  EXPECT_EQ(stepup_token.size(), labels::kStepUpTokenSize);
  EXPECT_TRUE(stepup_token.starts_with(labels::kStepUpPrefix));
  EXPECT_TRUE(a.value()["expiresAt"].is_number_integer());

  auto ok = overview(stepup_token, token);
  EXPECT_EQ(ok.status, 200);
  EXPECT_TRUE(ok.value()["chains"].is_array());
  // Bound to the device that proved the key.
  EXPECT_EQ(overview(stepup_token, service.issue_token()).value(), json({{"error", "E_STEPUP"}}));
}

TEST_F(WalletTest, BadSignaturesAndReusedNoncesAreRefused) {
  const KeyPair stranger;
  struct Case {
    const char* what;
    std::function<std::string(const std::string& nonce)> sig;
  } cases[] = {
      {"another key", [&](const std::string& n) { return stranger.sign(stepup_message(n)); }},
      {"nonce alone", [&](const std::string& n) { return key.sign(n); }},
      {"other label", [&](const std::string& n) { return key.sign("zuzu-desktop-stepup-v2:" + n); }},
      {"not base64", [&](const std::string&) { return std::string("%%%"); }},
  };
  for (const auto& c : cases) {
    const auto n = nonce();
    auto a = stepup(n, c.sig(n));
    EXPECT_GE(a.status, 400) << c.what;
    EXPECT_FALSE(a.value().contains("token")) << c.what;
    EXPECT_NE(a.status, 401) << c.what << ": a 401 would drop the desktop's login";
  }
  // A nonce answers one attempt only, right or wrong.
  const auto n = nonce();
  EXPECT_EQ(stepup(n, stranger.sign(stepup_message(n))).status, 403);
  EXPECT_EQ(stepup(n, key.sign(stepup_message(n))).status, 400);
}

TEST_F(WalletTest, ActionsWithoutAValidStepUpTokenAnswerEStepUp) {
  for (const std::string& stepup_token : {std::string(), std::string("kvsu_") + std::string(43, 'a')}) {
    auto a = overview(stepup_token, token);
    EXPECT_EQ(a.status, 401);
    EXPECT_EQ(a.value(), json({{"error", "E_STEPUP"}}));
  }
}

TEST_F(WalletTest, ControlsSteerTheStepUp) {
  auto open_session = [&] {
    const auto n = nonce();
    return stepup(n, key.sign(stepup_message(n)));
  };
  ASSERT_EQ(post(service, "/__dev/wallet", {{"signatures", "reject"}}).status, 200);
  EXPECT_EQ(open_session().status, 403);
  ASSERT_EQ(post(service, "/__dev/wallet", {{"signatures", "check"}, {"nonces", "spent"}}).status, 200);
  EXPECT_EQ(open_session().value(), json({{"error", "that challenge expired — try again"}}));
  ASSERT_EQ(post(service, "/__dev/wallet", {{"nonces", "fresh"}, {"sessionMs", 60000}}).status, 200);
  auto opened = open_session().value();
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  EXPECT_NEAR(opened["expiresAt"].get<double>(), static_cast<double>(now + 60000), 5000);

  const std::string stepup_token = opened["token"];
  EXPECT_EQ(overview(stepup_token, token).status, 200);
  EXPECT_EQ(get(service, "/__dev/wallet").value()["sessions"], 1);
  ASSERT_EQ(post(service, "/__dev/wallet", {{"expireSessions", true}}).status, 200);
  EXPECT_EQ(overview(stepup_token, token).value(), json({{"error", "E_STEPUP"}}));

  // A malformed control changes nothing.
  for (const json& bad : {json{{"nonces", "spent"}, {"signatures", "maybe"}}, json{{"sessionMs", -1}},
                          json{{"withdrawals", {{"approval", "later"}}}}, json{{"limits", {{"dailyUsd", "lots"}}}},
                          json{{"trusted", {{{"chain", "btc"}, {"address", "x"}}}}}}) {
    auto a = post(service, "/__dev/wallet", bad);
    EXPECT_EQ(a.status, 400) << bad.dump();
    EXPECT_TRUE(a.value()["error"].is_string()) << bad.dump();
  }
  EXPECT_EQ(open_session().status, 200) << "nonces stayed fresh";
}

TEST_F(WalletTest, WithdrawalsFollowTheTelegramDecisionLimitsAndTrustedList) {
  const auto n = nonce();
  const std::string stepup_token = stepup(n, key.sign(stepup_message(n))).value()["token"];
  auto act = [&](const std::string& action, const json& body) {
    auto headers = bearer(token);
    headers.emplace("x-zuzu-stepup", stepup_token);
    return post(service, "/api/desktop/wallet/" + action, body, headers).value();
  };
  auto withdraw = [&](const std::string& to, double amount) {
    return act("withdraw", {{"chain", "sol"}, {"to", to}, {"amount", amount}});
  };
  auto status = [&](const json& w) { return act("withdraw-status", {{"id", w["id"]}})["status"]; };

  ASSERT_EQ(post(service, "/__dev/wallet", {{"withdrawals", {{"approval", "manual"}, {"sendMs", 0}}}}).status, 200);
  const auto first = withdraw("So1Friend", 0.1);
  const auto second = withdraw("So1Friend", 0.2);
  EXPECT_EQ(status(first), "awaiting_telegram");
  ASSERT_EQ(post(service, "/__dev/wallet", {{"withdrawals", {{"outcome", "reject"}}}}).status, 200);
  EXPECT_EQ(status(first), "rejected");
  EXPECT_EQ(status(second), "rejected");
  const auto third = withdraw("So1Friend", 0.1);
  ASSERT_EQ(post(service, "/__dev/wallet", {{"withdrawals", {{"outcome", "approve"}}}}).status, 200);
  auto sent = act("withdraw-status", {{"id", third["id"]}});
  EXPECT_EQ(sent["status"], "sent");
  EXPECT_TRUE(sent["hash"].is_string());

  // Limits in dollars: 0.1 SOL is $15 at the sample price; rejected withdrawals do not count.
  ASSERT_EQ(post(service, "/__dev/wallet", {{"limits", {{"perWithdrawalUsd", 20}, {"dailyUsd", 25}}}}).status, 200);
  EXPECT_EQ(withdraw("So1Friend", 0.2)["why"], "that's over your limit of $20 per withdrawal");
  EXPECT_EQ(withdraw("So1Friend", 0.1)["why"], "that's over your daily limit of $25 ($10 left today)");
  EXPECT_EQ(act("overview", json::object())["limits"],
            json({{"perWithdrawalUsd", 20}, {"dailyUsd", 25}, {"usedTodayUsd", 15}}));
  ASSERT_EQ(post(service, "/__dev/wallet", {{"limits", {{"perWithdrawalUsd", nullptr}, {"dailyUsd", nullptr}}}}).status,
            200);

  // A trusted address skips the approval; a new one waits until it is activated.
  ASSERT_EQ(post(service, "/__dev/wallet",
                 {{"trusted", {{{"chain", "sol"}, {"address", "So1Trusted"}},
                               {{"chain", "sol"}, {"address", "So1Later"}, {"active", false}}}}})
                .status,
            200);
  EXPECT_EQ(withdraw("So1Trusted", 0.1)["status"], "sending");
  EXPECT_EQ(withdraw("So1Later", 0.1)["status"], "awaiting_telegram");
  ASSERT_EQ(post(service, "/__dev/wallet", {{"activateTrusted", true}}).status, 200);
  EXPECT_EQ(withdraw("So1Later", 0.1)["status"], "sending");
  EXPECT_EQ(get(service, "/__dev/wallet").value()["withdrawals"].size(), 6u);
}

}  // namespace
}  // namespace zuzu::dev::testing
