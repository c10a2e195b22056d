#include "core/service/chat_relay.h"

#include <charconv>
#include <cmath>

#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/shared/service_errors.h"

namespace zuzu {
namespace {

constexpr std::size_t kTurnsSent = 12;
constexpr std::size_t kTurnChars = 2000;
constexpr std::size_t kMaxPending = 50;

struct ChainUnit {
  std::string_view chain, unit;
};
constexpr ChainUnit kUnits[] = {{"solana", "SOL"}, {"elysium", "HYPE"}, {"robinhood", "ETH"}};

std::optional<std::string> text_of(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string text_or(const json& object, const char* key, std::string fallback) {
  return text_of(object, key).value_or(std::move(fallback));
}

// The last n characters of UTF-8 text.
std::string utf8_suffix(const std::string& text, std::size_t n) {
  std::size_t start = text.size(), chars = 0;
  while (start > 0 && chars < n) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++chars;
  }
  return text.substr(start);
}

std::string number_or_unknown(const json& object, const char* key) {
  if (!object.is_object()) return "?";
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? plain_number(it->get<double>()) : "?";
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// "Invalid args" texts for a list that must hold {"role": text, "text": text} objects.
std::optional<std::string> check_turns(const json& messages) {
  for (const auto& turn : messages) {
    if (!turn.is_object()) return invalid_type(turn, "struct ChatTurn");
    for (const char* key : {"role", "text"}) {
      auto it = turn.find(key);
      if (it == turn.end()) return std::string("missing field `") + key + "`";
      if (!it->is_string()) return invalid_type(*it, "a string");
    }
  }
  return std::nullopt;
}

json recent_turns(const json& messages) {
  json turns = json::array();
  const std::size_t first = messages.size() > kTurnsSent ? messages.size() - kTurnsSent : 0;
  for (std::size_t i = first; i < messages.size(); ++i) {
    const std::string role = messages[i]["role"];
    if (role != "user" && role != "assistant") continue;
    turns.push_back({{"role", role}, {"text", utf8_prefix(messages[i]["text"].get<std::string>(), kTurnChars)}});
  }
  return turns;
}

json focus_or_null(const json& focus) {
  if (!focus.is_object()) return nullptr;
  auto token = focus.find("token");
  if (token == focus.end() || !token->is_string() || token->get_ref<const std::string&>().size() > 64) {
    return nullptr;
  }
  return focus;
}

Proposal compose(const json& element) {
  const json intent = element.value("intent", json());
  const json card = element.value("card", json());
  const std::string side = upper(text_or(intent, "side", "?"));
  const std::string chain = text_or(intent, "chain", "?");
  std::string unit;
  for (const auto& row : kUnits) {
    if (row.chain == chain) unit = row.unit;
  }
  const std::string size = side == "BUY" ? number_or_unknown(intent, "amount") + " " + unit
                                         : number_or_unknown(intent, "pct") + "% of the position";
  const std::string token = text_or(intent, "token", "?");
  const auto symbol = text_of(intent, "symbol");
  const std::string name =
      symbol ? "$" + *symbol : utf8_prefix(token, 4) + "…" + utf8_suffix(token, 4);
  const std::string scanner = utf8_prefix(text_or(card, "verdictReason", ""), 120);

  Proposal p;
  p.title = side + " " + name + " on " + chain + "\nSize: " + size + "\nToken: " + token +
            "\nWallet: your korvallebot wallet\nScanner: " + scanner;
  const std::string tail = ", from your korvallebot wallet.\n\nToken: " + token + "\nScanner: " + scanner;
  p.dialog_text = side == "BUY" ? "Buy " + name + " with " + size + " on " + chain + tail
                                : "Sell " + size + " (" + name + ") on " + chain + tail;
  const json override_flag = element.value("needsOverride", json());
  p.needs_override = override_flag.is_boolean() && override_flag.get<bool>();
  p.via_bot = text_of(intent, "via") == "bot";
  return p;
}

}  // namespace

std::string plain_number(double value) {
  if (!std::isfinite(value)) return "?";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "?";
  std::string text(buffer, end);
  const auto e = text.find('e');
  if (e == std::string::npos) return text;
  // Spell the exponent out: digits, then shift the decimal point.
  const int exponent = std::stoi(text.substr(e + 1));
  std::string mantissa = text.substr(0, e);
  const bool negative = mantissa.starts_with('-');
  if (negative) mantissa.erase(0, 1);
  const auto dot = mantissa.find('.');
  std::string digits = mantissa;
  int point = static_cast<int>(mantissa.size());
  if (dot != std::string::npos) {
    digits.erase(dot, 1);
    point = static_cast<int>(dot);
  }
  point += exponent;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return negative ? "-" + out : out;
}

void register_proposals(Core& core, const json& proposals) {
  core.pending_proposals.update([&](std::map<std::string, Proposal>& pending) {
    if (pending.size() > kMaxPending) pending.clear();
    for (const auto& element : proposals) {
      if (!element.is_object()) continue;
      auto id = element.find("id");
      if (id == element.end() || !id->is_string()) continue;
      pending[utf8_prefix(id->get<std::string>(), 80)] = compose(element);
    }
  });
}

Result cmd_chat(Core& core, const Args& args) {
  const json& messages = args.value("messages");
  if (auto bad = check_turns(messages)) return std::unexpected(invalid_args("chat", "messages", *bad));
  auto token = view_gate(core);
  if (!token) return std::unexpected(token.error());
  const json body = {{"messages", recent_turns(messages)}, {"focus", focus_or_null(args.value("focus"))}};
  const std::uint64_t count = core.ai_calls.fetch_add(1) + 1;
  if (core.platform.console) {
    core.platform.console->write_line("[zuzu] AI call #" + std::to_string(count) +
                                      " this session (desktop chat → agent)");
  }
  auto answer = core.http->send({Form::authorised_post, "/api/desktop/chat", token->view(), body, {}});
  if (!answer) return std::unexpected(service_error_text(core, answer.error(), token->view()));
  if (answer->is_object()) {
    auto proposals = answer->find("proposals");
    if (proposals != answer->end() && proposals->is_array()) register_proposals(core, *proposals);
  }
  return std::move(*answer);
}

}  // namespace zuzu
