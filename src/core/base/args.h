#pragma once
// Decoding of a command's named arguments, with the exact rejection texts the page may show.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/security/secret_buffer.h"

namespace zuzu {

enum class ArgKind {
  boolean,
  text,
  text_or_null,  // optional: null or absent allowed
  number,
  list,
  object,
  any_or_null,  // optional: any value, null or absent
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

// A command's arguments once every named key has been checked.
class Args {
 public:
  explicit Args(const json* object) : object_(object) {}
  [[nodiscard]] bool boolean(std::string_view key) const;
  [[nodiscard]] std::string text(std::string_view key) const;
  [[nodiscard]] std::optional<std::string> text_or_null(std::string_view key) const;
  [[nodiscard]] double number(std::string_view key) const;
  // Secrets go straight into a zeroing buffer.
  [[nodiscard]] SecretBuffer secret(std::string_view key) const;
  [[nodiscard]] std::optional<SecretBuffer> secret_or_null(std::string_view key) const;
  // The raw value (lists, objects, optional values); null when absent.
  [[nodiscard]] const json& value(std::string_view key) const;

 private:
  const json* object_;
};

// Checks every spec against the argument object; the first failure's text. A type error in a
// secret member names its key and the expected type, never the value.
[[nodiscard]] std::expected<void, std::string> check_args(std::string_view command,
                                                          const std::vector<ArgSpec>& specs,
                                                          const json& args);

// Overwrites the text of the secret members ("secret", "oldSecret", "newSecret") in place, once
// a command is done with its arguments or has refused them; an argument value that is not an
// object has all its texts overwritten.
void wipe_secret_args(json& args);

// "invalid args `key` for command `command`: " + message
[[nodiscard]] std::string invalid_args(std::string_view command, std::string_view key,
                                       std::string_view message);
// The decoder's message for a value of the wrong type, e.g.
// "invalid type: integer `5`, expected a boolean".
[[nodiscard]] std::string invalid_type(const json& value, std::string_view expected);

}  // namespace zuzu
