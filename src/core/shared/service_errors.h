#pragma once
// How a failed service request becomes the one error string a command answers, and what
// happens when the service stops accepting this desktop's device token.
#include <expected>
#include <string>
#include <string_view>

#include "core/base/dispatch.h"
#include "core/base/http_client.h"

namespace zuzu {

// Forgets the device token everywhere (memory, vault, the legacy entry), stops the alert
// poller, empties the pending proposals and tells the page, with the reason.
void drop_login(Core& core, const std::string& reason);

// The service refused `sent_token`: drops the login only while that token is still the one in
// memory. An answer to a request sent before an unlink and a new link says nothing about the
// new login. True when the login was dropped.
bool drop_login_if_current(Core& core, const std::string& reason, std::string_view sent_token);

// Rejected token: drop the login (when `sent_token` is still current), then its message. HTTP
// failure: "E_SERVER" from 500 up, else its message. Network failure: "E_NET".
[[nodiscard]] std::string service_error_text(Core& core, const ServiceError& error,
                                             std::string_view sent_token);

// The same for requests made with a step-up token: the service's "E_STEPUP" refusal ends the
// wallet session ("expired") and answers "E_WALLET_LOCKED"; the login stays.
[[nodiscard]] std::string wallet_error_text(Core& core, const ServiceError& error,
                                            std::string_view sent_token);

// A command's answer from a service result.
[[nodiscard]] Result service_result(Core& core, std::expected<json, ServiceError> answer,
                                    std::string_view sent_token);

}  // namespace zuzu
