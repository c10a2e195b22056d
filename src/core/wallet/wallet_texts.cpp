#include "core/wallet/wallet_texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/security/utf8.h"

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

// Service numbers beyond this are not amounts anyone means; the dialog shows "?" for them rather
// than a line of hundreds of digits.
constexpr double kLargestShown = 1e12;
// Chain names are short; anything longer is cut so the dialog's own lines stay where they are.
constexpr std::size_t kMostNameChars = 40;

// "12.50" for a number of a sane size, "?" for anything else.
std::string two_decimals(const json& value) {
  if (!value.is_number()) return "?";
  const double v = value.get<double>();
  if (!std::isfinite(v) || std::fabs(v) >= kLargestShown) return "?";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

// "$12.50", "1.50%"; "?" alone when the value can't be shown.
std::string with_unit(std::string_view before, const json& value, std::string_view after) {
  const std::string number = two_decimals(value);
  if (number == "?") return number;
  return std::string(before) + number + std::string(after);
}

// Characters that would add lines, turn text around or hide in a dialog.
bool unshown(std::int32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Service text for a dialog line: ill-formed bytes and unshown characters dropped, at most
// kMostNameChars characters, a cut one ending in "…".
std::string dialog_name(std::string_view text) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const std::int32_t c = utf8::next(text, pos);
    if (c < 0 || unshown(c)) continue;
    if (chars == kMostNameChars) return out + "…";
    out.append(text.substr(start, pos - start));
    ++chars;
  }
  return out;
}

// The shortest digits that read back as `v`, written without an exponent: 1e-07 as "0.0000001",
// 1.2345678901234568e+20 as "123456789012345680000" (as the user typed it, not the binary
// value's exact tail).
std::string plain_decimal(double v) {
  char sci[40];
  const auto end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  const std::string_view text(sci, end.ptr);
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  const std::string_view exp_text = text.substr(e + 1);
  std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);
  const long point = 1L + exponent;  // digits before the decimal point
  if (point <= 0) return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (static_cast<std::size_t>(point) >= digits.size()) {
    return digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  }
  return digits.substr(0, point) + "." + digits.substr(point);
}

// A withdrawal amount as plain decimals; nothing for an amount that is not a finite number above
// zero.
std::optional<std::string> amount_text(const json& amount) {
  if (!amount.is_number()) return std::nullopt;
  const double v = amount.get<double>();
  if (!std::isfinite(v) || !(v > 0)) return std::nullopt;
  if (amount.is_number_integer()) return amount.dump();
  return plain_decimal(v);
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
  std::string text;
  if (auto number = amount_text(amount)) {
    text = *number + " " + std::string(chain->unit);
  } else if (amount == "all") {
    text = "everything spendable (" + std::string(chain->unit) + ", minus gas)";
  } else {
    return std::unexpected(std::string("enter an amount"));
  }
  return "Withdraw " + text + " on " + std::string(chain->name) + "\nto " +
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
  std::string text = "Bridge " + with_unit("$", in, "") + " from " + dialog_name(from.get<std::string>()) +
                     " to " + dialog_name(to.get<std::string>()) + "\nYou receive about " +
                     with_unit("$", out, "") + " (total cost " + with_unit("", cost, "%") + ")." +
                     std::string(kBridgeTail);
  return BridgeDraft{id.get<std::string>(), std::move(text)};
}

}  // namespace zuzu
