#include "core/desktop/explorer_links.h"

#include <array>

#include "core/base/core.h"

namespace zuzu {
namespace {

enum class HashRule { evm, solana };

struct Explorer {
  std::array<std::string_view, 3> names;  // lower case; unused slots empty
  std::string_view base;
  HashRule rule;
};

constexpr std::array<Explorer, 4> kExplorers = {{
    {{"eth", "ethereum", ""}, "https://etherscan.io/tx/", HashRule::evm},
    {{"base", "", ""}, "https://basescan.org/tx/", HashRule::evm},
    {{"rh", "robinhood", "robinhood chain"}, "https://explorer.chain.robinhood.com/tx/",
     HashRule::evm},
    {{"sol", "solana", ""}, "https://solscan.io/tx/", HashRule::solana},
}};

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_base58(char c) {
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return alnum && c != '0' && c != 'O' && c != 'I' && c != 'l';
}

bool fits(HashRule rule, std::string_view hash) {
  if (rule == HashRule::evm) {
    if (hash.size() != 66 || !hash.starts_with("0x")) return false;
    for (char c : hash.substr(2)) {
      if (!is_hex(c)) return false;
    }
    return true;
  }
  if (hash.size() < 64 || hash.size() > 90) return false;
  for (char c : hash) {
    if (!is_base58(c)) return false;
  }
  return true;
}

// Only ASCII capitals are folded; nothing is trimmed.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string> explorer_link(std::string_view chain, std::string_view hash) {
  const std::string name = ascii_lower(chain);
  if (name.empty()) return std::nullopt;
  for (const auto& explorer : kExplorers) {
    for (auto known : explorer.names) {
      if (known.empty() || known != name) continue;
      if (!fits(explorer.rule, hash)) return std::nullopt;
      return std::string(explorer.base) + std::string(hash);
    }
  }
  return std::nullopt;
}

Result cmd_open_tx(Core& core, const Args& args) {
  const bool open =
      core.lock_state.inspect([](const LockState& s) { return s.vault && s.unlocked; });
  if (!open) return std::unexpected(std::string("locked"));
  auto link = explorer_link(args.text("chain"), args.text("hash"));
  if (!link) return std::unexpected(std::string("no explorer link for that"));
  if (auto started = core.platform.browser->open(*link); !started) {
    return std::unexpected(started.error());
  }
  return nullptr;
}

}  // namespace zuzu
