#pragma once
// The one HTTPS client every request to the service goes through: five request forms, one
// answer reader with a size bound, and one classification of failures.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/security/secret_json.h"

namespace zuzu {

inline constexpr std::string_view kUserAgent = "ZuzuDesktop/" ZUZU_VERSION;
inline constexpr std::size_t kMaxAnswerBytes = 524288;

enum class Form { authorised_post, stepup_post, authorised_get, anonymous_post, stream_get };

struct ServiceError {
  enum class Kind { rejected_token, http_failure, network_failure };
  Kind kind;
  std::uint16_t status = 0;  // http_failure only
  std::string message;       // the service's text; for network_failure a diagnostic only

  static ServiceError rejected(std::string message) {
    return {Kind::rejected_token, 401, std::move(message)};
  }
  static ServiceError http(std::uint16_t status, std::string message) {
    return {Kind::http_failure, status, std::move(message)};
  }
  static ServiceError network(std::string description);
};

struct Request {
  Form form = Form::authorised_get;
  std::string path;                // begins with "/", may carry a query
  std::string_view token;          // device token, for the forms that carry one
  std::optional<json> body;        // posts: sent as compact JSON
  std::string_view stepup;         // step-up post only
};

struct Answer {
  long status = 0;
  json value;  // null when the body was empty or not JSON
};

// An answer that may carry a secret: its body never left zeroing memory.
struct SecretAnswer {
  long status = 0;
  secret_json value;  // null when the body was empty or not JSON
};

// What a stream receives once its status has been accepted: each chunk of the body as it
// arrives. Returning false, or stop() turning true, ends the stream.
struct StreamHandlers {
  std::function<bool(std::string_view chunk)> on_chunk;
  std::function<bool()> stop;
  // Called once when a 2xx status and its headers have arrived, before any chunk.
  std::function<void()> on_open = {};
};

struct HttpConfig {
  std::string origin;    // "https://host[:port]", no trailing slash
  std::string extra_ca;  // PEM file trusted beside the system's roots; empty for none
  long connect_timeout_ms = 10'000;
  // Tests only: replaces every form's overall time-out, so that one can run out quickly.
  long timeout_override_ms = 0;
};

class HttpClient {
 public:
  // Fails when the library cannot be set up or the extra CA cannot be read.
  [[nodiscard]] static std::expected<std::shared_ptr<HttpClient>, std::string> create(
      HttpConfig config);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  [[nodiscard]] const std::string& origin() const;

  // Status-testing forms (authorised post, step-up post, authorised get).
  [[nodiscard]] std::expected<json, ServiceError> send(const Request& request) const;
  // Anonymous post: the status is the caller's to judge.
  [[nodiscard]] std::expected<Answer, ServiceError> send_anonymous(const std::string& path,
                                                                   const json& body) const;
  // Anonymous post whose answer may carry a secret (the link poll's token answer).
  [[nodiscard]] std::expected<SecretAnswer, ServiceError> send_anonymous_secret(
      const std::string& path, const json& body) const;
  // Stream get: tests the status, then hands the body to the handlers as it arrives. Success
  // means the stream was accepted and has ended (by the service, the handlers or the time-out).
  [[nodiscard]] std::expected<void, ServiceError> stream(const std::string& path,
                                                         std::string_view token,
                                                         const StreamHandlers& handlers) const;

  struct Impl;

 private:
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The message a failed answer carries: its "error" text, else "request failed"; at most 200
// characters, never splitting one.
[[nodiscard]] std::string error_text(const json& value);

// The first n Unicode characters of UTF-8 text (bytes past a broken sequence are kept as they are).
[[nodiscard]] std::string utf8_prefix(std::string_view text, std::size_t n);

}  // namespace zuzu
