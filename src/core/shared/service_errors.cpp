#include "core/shared/service_errors.h"

#include "core/base/core.h"
#include "core/security/bytes.h"
#include "core/security/hmac.h"
#include "core/shared/wallet_session.h"
#include "core/vault/vault.h"

namespace zuzu {
namespace {

void after_token_dropped(Core& core, const std::string& reason) {
  core.poller_generation.fetch_add(1);
  core.clock.wake_all();
  core.pending_proposals.update([](auto& proposals) { proposals.clear(); });
  core.emit("linked", json{{"linked", false}, {"why", reason}});
}

}  // namespace

void drop_login(Core& core, const std::string& reason) {
  core.lock_state.update([&](LockState& state) { vault::drop_token(state, *core.platform.store); });
  after_token_dropped(core, reason);
}

bool drop_login_if_current(Core& core, const std::string& reason, std::string_view sent_token) {
  const bool dropped = core.lock_state.update([&](LockState& state) {
    if (!state.token ||
        !crypto::equal_constant_time(state.token->bytes(), as_bytes(sent_token))) {
      return false;
    }
    vault::drop_token(state, *core.platform.store);
    return true;
  });
  if (dropped) after_token_dropped(core, reason);
  return dropped;
}

std::string service_error_text(Core& core, const ServiceError& error, std::string_view sent_token) {
  switch (error.kind) {
    case ServiceError::Kind::rejected_token:
      drop_login_if_current(core, error.message, sent_token);
      return error.message;
    case ServiceError::Kind::http_failure:
      return error.status >= 500 ? "E_SERVER" : error.message;
    case ServiceError::Kind::network_failure:
      return "E_NET";
  }
  return "E_NET";
}

std::string wallet_error_text(Core& core, const ServiceError& error, std::string_view sent_token) {
  if (error.kind == ServiceError::Kind::rejected_token && error.message == "E_STEPUP") {
    close_wallet_session(core, "expired");
    return "E_WALLET_LOCKED";
  }
  return service_error_text(core, error, sent_token);
}

Result service_result(Core& core, std::expected<json, ServiceError> answer,
                      std::string_view sent_token) {
  if (answer) return std::move(*answer);
  return std::unexpected(service_error_text(core, answer.error(), sent_token));
}

}  // namespace zuzu
