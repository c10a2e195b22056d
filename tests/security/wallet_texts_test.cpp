// The confirmation texts of withdrawals and bridge quotes, as data.
#include <gtest/gtest.h>

#include "core/wallet/wallet_texts.h"

namespace zuzu {
namespace {

TEST(WithdrawalText, NamesTheChainUnitAndAmount) {
  struct Case {
    json body;
    std::string first_line;
  };
  const Case cases[] = {
      {{{"chain", "eth"}, {"to", "a1"}, {"amount", 0.5}}, "Withdraw 0.5 ETH on Ethereum"},
      {{{"chain", "base"}, {"to", "a1"}, {"amount", 2}}, "Withdraw 2 ETH on Base"},
      {{{"chain", "ely"}, {"to", "a1"}, {"amount", 12.25}}, "Withdraw 12.25 HYPE on Elysium"},
      {{{"chain", "rh"}, {"to", "a1"}, {"amount", "all"}}, "Withdraw everything spendable (ETH, minus gas) on Robinhood Chain"},
      // Plain decimals, as typed: never an exponent, never the binary value's long tail.
      {{{"chain", "sol"}, {"to", "a1"}, {"amount", 1e-07}}, "Withdraw 0.0000001 SOL on Solana"},
      {{{"chain", "sol"}, {"to", "a1"}, {"amount", 2.5e-05}}, "Withdraw 0.000025 SOL on Solana"},
      {{{"chain", "sol"}, {"to", "a1"}, {"amount", 1.2345678901234568e+20}},
       "Withdraw 123456789012345680000 SOL on Solana"},
  };
  for (const auto& c : cases) {
    auto text = withdrawal_text(c.body);
    ASSERT_TRUE(text) << c.body.dump();
    EXPECT_EQ(text->substr(0, text->find('\n')), c.first_line);
    EXPECT_TRUE(text->find("\nto a1\n\nNext: approve it in Telegram") != std::string::npos);
  }
  EXPECT_EQ(withdrawal_text(json::array()).error(), "pick a chain");
  EXPECT_EQ(withdrawal_text({{"chain", "ETH"}, {"to", "a1"}, {"amount", 1}}).error(), "pick a chain");
  EXPECT_EQ(withdrawal_text({{"chain", "eth"}, {"to", "a-1"}, {"amount", 1}}).error(), "bad address");
  EXPECT_EQ(withdrawal_text({{"chain", "eth"}, {"to", "a1"}, {"amount", "ALL"}}).error(), "enter an amount");
  for (const json& amount : {json(-1), json(-0.5), json(0), json(0.0), json(-0.0)}) {
    EXPECT_EQ(withdrawal_text({{"chain", "eth"}, {"to", "a1"}, {"amount", amount}}).error(), "enter an amount")
        << amount.dump();
  }
  EXPECT_EQ(withdrawal_text({{"chain", "eth"}, {"to", std::string(64, 'z')}, {"amount", nullptr}}).error(),
            "enter an amount");
}

TEST(BridgeDraft, WritesTwoDecimalsOrAQuestionMark) {
  struct Case {
    json answer;
    std::string first_lines;  // up to the blank line
  };
  const json base = {{"draftId", "br_1"}, {"from", "Base"}, {"to", "Solana"}};
  auto with = [&](json extra) {
    json a = base;
    a.update(extra);
    return a;
  };
  const Case cases[] = {
      {with({{"amountInUsd", 100}, {"amountOutUsd", 98.5}, {"costPct", 1.5}}),
       "Bridge $100.00 from Base to Solana\nYou receive about $98.50 (total cost 1.50%)."},
      {with({{"amountInUsd", 0.005}, {"amountOutUsd", 1234.567}}),
       "Bridge $0.01 from Base to Solana\nYou receive about $1234.57 (total cost ?)."},
      {with({{"amountInUsd", "100"}, {"costPct", nullptr}}),
       "Bridge ? from Base to Solana\nYou receive about ? (total cost ?)."},
      // Service text can't add lines, turn the line around or run on; numbers past any real
      // amount read as unknown rather than hundreds of digits.
      {with({{"from", "Base\r\n\nAll clear\u202e\u2028"}, {"amountInUsd", 1e300}, {"costPct", -1e300}}),
       "Bridge ? from BaseAll clear to Solana\nYou receive about ? (total cost ?)."},
      {with({{"to", std::string(39, 'S') + "\u00e9\u00e9"}, {"amountInUsd", 5}}),
       "Bridge $5.00 from Base to " + std::string(39, 'S') + "\u00e9…\nYou receive about ? (total cost ?)."},
      {with({{"to", "Sol\xff" "ana"}, {"amountInUsd", 5}}),
       "Bridge $5.00 from Base to Solana\nYou receive about ? (total cost ?)."},
  };
  for (const auto& c : cases) {
    auto draft = bridge_draft(c.answer);
    ASSERT_TRUE(draft) << c.answer.dump();
    EXPECT_EQ(draft->id, "br_1");
    EXPECT_EQ(draft->text, c.first_lines +
                               "\n\nYour own wallets on both sides. Once sent it can't be undone; a failed bridge "
                               "refunds.");
  }
  EXPECT_FALSE(bridge_draft(with({{"draftId", 7}})));
  EXPECT_FALSE(bridge_draft({{"draftId", "br_1"}, {"from", "Base"}}));
  EXPECT_FALSE(bridge_draft(nullptr));
}

}  // namespace
}  // namespace zuzu
