// The small pure rules of the service features: address detection, number writing, redaction,
// proposal texts and the device name.
#include <gtest/gtest.h>

#include "core/alerts/alert_poller.h"
#include "core/base/core.h"
#include "core/service/address_detector.h"
#include "core/service/chat_relay.h"
#include "core/service/linking.h"
#include "support/core_fixture.h"

namespace zuzu {
namespace {

TEST(AddressDetector, FindsOneAddressAndNothingElse) {
  const std::string evm = "0x" + std::string(40, 'a');
  const std::string sol = "7xKXtg2CW87d97TXJSDpbD5jBkheTqA83TZRuJosgAsU";  // 44 base58 characters
  struct Case {
    std::string text;
    std::optional<DetectedAddress> found;
  };
  const Case cases[] = {
      {"  " + evm + "\n", DetectedAddress{"evm", evm}},
      {"0x" + std::string(39, 'a'), std::nullopt},
      {"0x" + std::string(41, 'a'), std::nullopt},
      {"0X" + std::string(40, 'a'), std::nullopt},
      {sol, DetectedAddress{"solana", sol}},
      {"\u00a0" + sol + "\u3000", DetectedAddress{"solana", sol}},
      {"7xkxtg2cw87d97txjsdpbd5jbkhetqa83tzrujosgasu", std::nullopt},
      {"abcdefghijkmnopqrstuvwxyzABCDEFGH", std::nullopt},
      {sol + " " + sol, std::nullopt},
      {evm + "\u2003" + "x", std::nullopt},
      {std::string(65, '1'), std::nullopt},
      {"", std::nullopt},
      // Broken UTF-8 beside an address is part of the text, not white space around it.
      {sol + "\xE2\xC0\n", std::nullopt},
      {sol + "\xC0\xA0", std::nullopt},
      {"\xE0\x80\xA0" + sol, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_address(c.text), c.found) << c.text;
}

TEST(PlainNumber, WritesNumbersAsPeopleDo) {
  const std::pair<double, const char*> cases[] = {
      {1, "1"},       {0.05, "0.05"}, {2.5, "2.5"},   {25, "25"},       {-3, "-3"},
      {1e21, "1000000000000000000000"}, {5e-7, "0.0000005"}, {1.25e-5, "0.0000125"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(plain_number(value), text) << value;
}

TEST(Redaction, KeepsOnlyWhatALockedScreenMayShow) {
  struct Case {
    json alert;
    std::string title;
    json event;
  };
  const Case cases[] = {
      {{{"id", 1}, {"kind", "fill"}, {"title", "secret"}, {"at", 5}, {"ev", {{"e", "buy_filled"}}}},
       "🍌 A trade filled", "buy_filled"},
      {{{"kind", "order"}, {"ev", {{"e", "Buy"}}}}, "🍌 An order finished", nullptr},
      {{{"kind", "watch"}, {"ev", {{"e", "buy2"}}}}, "👀 A wallet you watch moved", nullptr},
      {{{"kind", "exit"}, {"ev", {{"e", std::string(25, 'a')}}}}, "🍌 A position closed", nullptr},
      {{{"kind", "call"}, {"ev", {{"e", std::string(24, 'a')}}}}, "🏃 New call", std::string(24, 'a')},
      {{{"kind", 7}, {"ev", {{"e", ""}}}}, "🍌 New alert", ""},
  };
  for (const auto& c : cases) {
    const json r = redact_alert(c.alert);
    EXPECT_EQ(r["title"], c.title);
    EXPECT_EQ(r["body"], "Unlock Zuzu for the details.");
    EXPECT_EQ(r["level"], "info");
    EXPECT_EQ(r["event"], c.event) << c.alert.dump();
    EXPECT_EQ(r["redacted"], true);
    EXPECT_EQ(r["id"], c.alert.value("id", json()));
    EXPECT_EQ(r["kind"], c.alert["kind"].is_string() ? c.alert["kind"] : json(""));
  }
}

TEST(DeviceName, CutsTheHostNameTo24Characters) {
  EXPECT_EQ(device_name(std::string(40, 'h')), "Zuzu on " + std::string(24, 'h'));
  EXPECT_EQ(device_name("PC"), "Zuzu on PC");
  EXPECT_EQ(device_name(std::string(30, 'e') + "é"), "Zuzu on " + std::string(24, 'e'));
}

TEST(Proposals, AreRecordedUnderTextsTheCoreWrites) {
  testing::CoreFixture f;
  register_proposals(*f.core, json::array({
      {{"id", "buy-abc-1"},
       {"intent", {{"side", "buy"}, {"chain", "solana"}, {"amount", 0.05}, {"symbol", "ABC"},
                   {"token", "So1abcdefXYZ9"}, {"via", "bot"}}},
       {"card", {{"verdictReason", "liquidity locked"}}}},
      {{"id", "sell-1234"},
       {"intent", {{"side", "sell"}, {"chain", "base"}, {"pct", 25}, {"token", "0xabcdef1234"}}}},
      {{"id", "buy-base-1"}, {"intent", {{"side", "buy"}, {"chain", "base"}, {"amount", 1}}}},
      {{"id", "no-side-1"}, {"needsOverride", true}},
      {{"id", 42}},
  }));
  const auto pending = f.core->pending_proposals.read();
  ASSERT_EQ(pending.size(), 4u);
  const Proposal& buy = pending.at("buy-abc-1");
  EXPECT_EQ(buy.title,
            "BUY $ABC on solana\nSize: 0.05 SOL\nToken: So1abcdefXYZ9\nWallet: your korvallebot "
            "wallet\nScanner: liquidity locked");
  EXPECT_EQ(buy.dialog_text,
            "Buy $ABC with 0.05 SOL on solana, from your korvallebot wallet.\n\nToken: "
            "So1abcdefXYZ9\nScanner: liquidity locked");
  EXPECT_TRUE(buy.via_bot);
  EXPECT_FALSE(buy.needs_override);
  const Proposal& sell = pending.at("sell-1234");
  EXPECT_TRUE(sell.title.starts_with("SELL 0xab…1234 on base\nSize: 25% of the position\n"));
  EXPECT_TRUE(sell.dialog_text.starts_with("Sell 25% of the position (0xab…1234) on base, "));
  EXPECT_FALSE(sell.via_bot);
  EXPECT_TRUE(pending.at("buy-base-1").title.find("\nSize: 1 \n") != std::string::npos)
      << "no unit outside solana, elysium and robinhood";
  const Proposal& unknown = pending.at("no-side-1");
  EXPECT_TRUE(unknown.title.starts_with("? ?…? on ?"));
  EXPECT_TRUE(unknown.dialog_text.starts_with("Sell ?% of the position"));
  EXPECT_TRUE(unknown.needs_override);

  json many = json::array();
  for (int i = 0; i < 48; ++i) many.push_back({{"id", "filler-" + std::to_string(100 + i)}});
  register_proposals(*f.core, many);
  EXPECT_EQ(f.core->pending_proposals.read().size(), 52u);
  register_proposals(*f.core, json::array({{{"id", "fresh-one"}}}));
  EXPECT_EQ(f.core->pending_proposals.read().size(), 1u) << "over 50: emptied first";
}

}  // namespace
}  // namespace zuzu
