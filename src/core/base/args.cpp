#include "core/base/args.h"

#include <sodium.h>

namespace zuzu {
namespace {

const json kNull = nullptr;

// How a value is named in a type error.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + value.dump();
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// The same without the value, for members that carry a secret and for the argument object as
// a whole (which may be a bare secret).
std::string describe_kind(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer";
    case json::value_t::number_float:
      return "floating point";
    case json::value_t::string:
      return "string";
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

constexpr std::string_view kSecretKeys[] = {"secret", "oldSecret", "newSecret"};

bool is_secret_key(std::string_view key) {
  for (auto k : kSecretKeys) {
    if (k == key) return true;
  }
  return false;
}

// Every text inside a value; the depth was bounded where the message came in.
void wipe_texts(json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    sodium_memzero(text.data(), text.size());
  } else if (value.is_structured()) {
    for (auto& item : value) wipe_texts(item);
  }
}

struct KindRule {
  bool (*accepts)(const json&);
  std::string_view expected;
  bool optional;
};

KindRule rule(ArgKind kind) {
  switch (kind) {
    case ArgKind::boolean:
      return {[](const json& v) { return v.is_boolean(); }, "a boolean", false};
    case ArgKind::text:
      return {[](const json& v) { return v.is_string(); }, "a string", false};
    case ArgKind::text_or_null:
      return {[](const json& v) { return v.is_string() || v.is_null(); }, "a string", true};
    case ArgKind::number:
      return {[](const json& v) { return v.is_number(); }, "f64", false};
    case ArgKind::list:
      return {[](const json& v) { return v.is_array(); }, "a sequence", false};
    case ArgKind::object:
      return {[](const json& v) { return v.is_object(); }, "a map", false};
    case ArgKind::any_or_null:
      return {[](const json&) { return true; }, "any value", true};
  }
  return {[](const json&) { return false; }, "a value", false};
}

const json* member(const json* object, std::string_view key) {
  if (!object || !object->is_object()) return nullptr;
  auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

}  // namespace

std::string invalid_args(std::string_view command, std::string_view key,
                         std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(message);
}

std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::expected<void, std::string> check_args(std::string_view command,
                                            const std::vector<ArgSpec>& specs, const json& args) {
  if (!args.is_object()) {
    return std::unexpected(invalid_args(
        command, "args", "invalid type: " + describe_kind(args) + ", expected a map"));
  }
  for (const auto& spec : specs) {
    const KindRule r = rule(spec.kind);
    const json* value = member(&args, spec.key);
    if (!value) {
      if (r.optional) continue;
      return std::unexpected("command " + std::string(command) + " missing required key " +
                             std::string(spec.key));
    }
    if (!r.accepts(*value)) {
      const std::string message =
          is_secret_key(spec.key)
              ? "invalid type: " + describe_kind(*value) + ", expected " + std::string(r.expected)
              : invalid_type(*value, r.expected);
      return std::unexpected(invalid_args(command, spec.key, message));
    }
  }
  return {};
}

bool Args::boolean(std::string_view key) const {
  const json* v = member(object_, key);
  return v && v->is_boolean() && v->get<bool>();
}

std::string Args::text(std::string_view key) const {
  const json* v = member(object_, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::optional<std::string> Args::text_or_null(std::string_view key) const {
  const json* v = member(object_, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

double Args::number(std::string_view key) const {
  const json* v = member(object_, key);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

SecretBuffer Args::secret(std::string_view key) const {
  const json* v = member(object_, key);
  if (!v || !v->is_string()) return {};
  return SecretBuffer::from_text(v->get_ref<const std::string&>());
}

std::optional<SecretBuffer> Args::secret_or_null(std::string_view key) const {
  const json* v = member(object_, key);
  if (!v || !v->is_string()) return std::nullopt;
  return SecretBuffer::from_text(v->get_ref<const std::string&>());
}

void wipe_secret_args(json& args) {
  if (!args.is_object()) {
    // A bare text or list in place of the argument object may be a secret sent the wrong way.
    wipe_texts(args);
    return;
  }
  for (auto key : kSecretKeys) {
    auto it = args.find(key);
    if (it != args.end()) wipe_texts(*it);
  }
}

const json& Args::value(std::string_view key) const {
  const json* v = member(object_, key);
  return v ? *v : kNull;
}

}  // namespace zuzu
