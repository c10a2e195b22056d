#include "core/wallet/wallet_texts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace zuzu {
namespace {

struct WithdrawChain {
  std::string_view id, name, unit;
};

constexpr std::array<WithdrawChain, 5> kChains{{
    {"eth", "Ethereum", "ETH"},
    {"base", "Base", "ETH"},
    {"ely", "Elysium", "HYPE"},
    {"rh", "Robinhood Chain", "ETH"},
    {"sol", "Solana", "SOL"},
}};

constexpr std::string_view kWithdrawTail =
    "\n\nNext: approve it in Telegram (@korvallebot) within 2 minutes — nothing is sent until you "
    "do, unless this address is on your trusted list. Every withdrawal limit still applies.";
constexpr std::string_view kBridgeTail =
    "\n\nYour own wallets on both sides. Once sent it can't be undone; a failed bridge refunds.";

const json& member(const json& object, const char* key) {
  static const json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

bool is_plain_address(const std::string& to) {
  return to.size() <= 64 && std::all_of(to.begin(), to.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// "12.50" for a number, "?" for anything else.
std::string two_decimals(const json& value) {
  if (!value.is_number()) return "?";
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.2f", value.get<double>());
  return buffer;
}

}  // namespace

std::expected<std::string, std::string> withdrawal_text(const json& body) {
  const json& chain_id = member(body, "chain");
  const WithdrawChain* chain = nullptr;
  for (const auto& c : kChains) {
    if (chain_id.is_string() && chain_id.get_ref<const std::string&>() == c.id) chain = &c;
  }
  if (!chain) return std::unexpected(std::string("pick a chain"));

  const json& to = member(body, "to");
  if (!to.is_string() || !is_plain_address(to.get_ref<const std::string&>())) {
    return std::unexpected(std::string("bad address"));
  }

  const json& amount = member(body, "amount");
  std::string amount_text;
  if (amount.is_number()) {
    amount_text = amount.dump() + " " + std::string(chain->unit);
  } else if (amount == "all") {
    amount_text = "everything spendable (" + std::string(chain->unit) + ", minus gas)";
  } else {
    return std::unexpected(std::string("enter an amount"));
  }
  return "Withdraw " + amount_text + " on " + std::string(chain->name) + "\nto " +
         to.get<std::string>() + std::string(kWithdrawTail);
}

std::optional<BridgeDraft> bridge_draft(const json& answer) {
  const json& id = member(answer, "draftId");
  const json& from = member(answer, "from");
  const json& to = member(answer, "to");
  if (!id.is_string() || !from.is_string() || !to.is_string()) return std::nullopt;
  const json& in = member(answer, "amountInUsd");
  const json& out = member(answer, "amountOutUsd");
  const json& cost = member(answer, "costPct");
  std::string text = "Bridge " + (in.is_number() ? "$" + two_decimals(in) : "?") + " from " +
                     from.get<std::string>() + " to " + to.get<std::string>() +
                     "\nYou receive about " + (out.is_number() ? "$" + two_decimals(out) : "?") +
                     " (total cost " + (cost.is_number() ? two_decimals(cost) + "%" : "?") + ")." +
                     std::string(kBridgeTail);
  return BridgeDraft{id.get<std::string>(), std::move(text)};
}

}  // namespace zuzu
