#include "core/security/policy.h"

#include <array>
#include <cstdint>
#include <limits>

#include "core/security/strict_json.h"

namespace zuzu {
namespace {

// The stored key order; it is part of the MAC message.
struct BoolField {
  std::string_view key;
  bool Policy::*member;
};
constexpr std::array<BoolField, 6> kBoolFields{{
    {"onLaunch", &Policy::onLaunch},
    {"everyTrade", &Policy::everyTrade},
    {"onSleep", &Policy::onSleep},
    {"gateViews", &Policy::gateViews},
    {"hideDetails", &Policy::hideDetails},
    {"touchId", &Policy::touchId},
}};

constexpr std::array<std::uint32_t, 5> kIdleChoices{0, 5, 15, 30, 60};

std::string type_error(std::string_view key, std::string_view expected) {
  return "invalid type for `" + std::string(key) + "`: expected " + std::string(expected);
}

}  // namespace

std::expected<Policy, std::string> parse_policy(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected(std::string("expected a policy object"));
  Policy policy;
  for (const auto& field : kBoolFields) {
    const auto it = value.find(field.key);
    if (it == value.end()) continue;
    if (!it->is_boolean()) return std::unexpected(type_error(field.key, "a boolean"));
    policy.*field.member = it->get<bool>();
  }
  if (const auto it = value.find("idleMin"); it != value.end()) {
    const auto minutes = json_unsigned(*it, std::numeric_limits<std::uint32_t>::max());
    if (!minutes) return std::unexpected(type_error("idleMin", "an unsigned 32-bit integer"));
    policy.idleMin = static_cast<std::uint32_t>(*minutes);
  }
  return policy;
}

std::expected<Policy, std::string> parse_policy_text(std::string_view text) {
  auto value = parse_json_strict(text);
  if (!value) return std::unexpected(std::move(value.error()));
  return parse_policy(*value);
}

nlohmann::ordered_json policy_to_json(const Policy& policy) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["onLaunch"] = policy.onLaunch;
  out["everyTrade"] = policy.everyTrade;
  out["idleMin"] = policy.idleMin;
  out["onSleep"] = policy.onSleep;
  out["gateViews"] = policy.gateViews;
  out["hideDetails"] = policy.hideDetails;
  out["touchId"] = policy.touchId;
  return out;
}

std::string serialize_policy(const Policy& policy) {
  return policy_to_json(policy).dump();
}

std::expected<void, std::string> validate_policy(const Policy& policy, bool biometrics_available) {
  bool idle_ok = false;
  for (const auto choice : kIdleChoices) idle_ok = idle_ok || policy.idleMin == choice;
  if (!idle_ok) {
    return std::unexpected(std::string("auto-lock must be off, 5, 15, 30 or 60 minutes"));
  }
  if (policy.touchId && !biometrics_available) {
    return std::unexpected(std::string("Touch ID isn't available on this computer"));
  }
  return {};
}

}  // namespace zuzu
