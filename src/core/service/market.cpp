#include "core/service/market.h"

#include <algorithm>
#include <array>

#include "core/base/core.h"
#include "core/lock/lock_manager.h"
#include "core/service/address_detector.h"
#include "core/shared/service_errors.h"

namespace zuzu {
namespace {

constexpr std::array<std::string_view, 3> kHoldModes = {"sl", "all", "off"};
constexpr std::array<std::string_view, 5> kScanChains = {"base", "solana", "elysium", "ethereum",
                                                         "robinhood"};

bool is_alnum_token(const std::string& token) {
  return token.size() <= 64 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

Result post(Core& core, const SecretBuffer& token, const char* path, json body) {
  return service_result(core, core.http->send({Form::authorised_post, path, token.view(), std::move(body), {}}),
                        token.view());
}

}  // namespace

Result cmd_positions(Core& core, const Args&) {
  auto token = view_gate(core);
  if (!token) return std::unexpected(token.error());
  return service_result(core, core.http->send({Form::authorised_get, "/api/desktop/positions",
                                               token->view(), std::nullopt, {}}),
                        token->view());
}

Result cmd_set_hold(Core& core, const Args& args) {
  // An action: it needs the vault open even where the read-only views work while locked.
  const bool open = core.lock_state.inspect([](const LockState& s) { return s.vault && s.unlocked; });
  if (!open) return std::unexpected(std::string("E_LOCKED"));
  auto token = token_or_error(core);
  if (!token) return std::unexpected(token.error());
  const std::string mode = args.text("mode");
  if (std::find(kHoldModes.begin(), kHoldModes.end(), mode) == kHoldModes.end()) {
    return std::unexpected(std::string("bad mode"));
  }
  const std::string address = args.text("tokenAddress");
  if (!is_alnum_token(address)) return std::unexpected(std::string("bad token"));
  return post(core, *token, "/api/desktop/positions/hold",
              {{"token", address}, {"mode", mode}, {"warned", args.boolean("warned")}});
}

Result cmd_where_is(Core& core, const Args& args) {
  auto token = view_gate(core);
  if (!token) return std::unexpected(token.error());
  const std::string address = args.text("tokenAddress");
  // The detector's trimming only decides; the service gets the text as the page sent it.
  if (!detect_address(address)) return std::unexpected(std::string("bad token"));
  return post(core, *token, "/api/desktop/where", {{"token", address}});
}

Result cmd_scan(Core& core, const Args& args) {
  auto token = view_gate(core);
  if (!token) return std::unexpected(token.error());
  const std::string chain = args.text("chain");
  if (std::find(kScanChains.begin(), kScanChains.end(), chain) == kScanChains.end()) {
    return std::unexpected(std::string("bad chain"));
  }
  const std::string address = args.text("tokenAddress");
  if (address.size() > 64) return std::unexpected(std::string("bad token"));
  return post(core, *token, "/api/desktop/scan", {{"chain", chain}, {"token", address}});
}

Result cmd_clipboard_check(Core& core, const Args&) { return fresh_clipboard_address(core); }

json fresh_clipboard_address(Core& core) {
  if (!core.prefs.read().clipboard || core.paused) return nullptr;
  // Nothing is read from the clipboard while locked.
  const bool open = core.lock_state.inspect([](const LockState& s) { return s.vault && s.unlocked; });
  if (!open || !core.platform.clipboard) return nullptr;
  const auto text = core.platform.clipboard->read_text();
  if (!text) return nullptr;
  const auto found = detect_address(text->view());
  if (!found) return nullptr;
  const bool fresh = core.last_clipboard_address.update([&](std::string& last) {
    if (last == found->address) return false;
    last = found->address;
    return true;
  });
  if (!fresh) return nullptr;
  return json{{"kind", found->kind}, {"address", found->address}};
}

}  // namespace zuzu
