#include "core/base/http_client.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

#include "core/base/curl_tls.h"
#include "core/security/secret_buffer.h"
#include "core/security/sodium_ready.h"

namespace zuzu {
namespace {

constexpr std::size_t kDescriptionMax = 80;

long timeout_ms(Form form) {
  switch (form) {
    case Form::authorised_post:
    case Form::stepup_post:
      return 70'000;
    case Form::authorised_get:
      return 30'000;
    case Form::anonymous_post:
      return 20'000;
    case Form::stream_get:
      return 75'000;
  }
  return 30'000;
}

bool has_token(Form form) { return form != Form::anonymous_post; }

// libcurl copies the authorization header into request buffers of its own; with these, every
// block it frees is zeroed first, so no copy of the token outlives its request.
void zeroing_free(void* p) {
  if (!p) return;
  sodium_memzero(p, allocated_size(p));
  std::free(p);
}
void* zeroing_realloc(void* p, size_t size) {
  if (!p) return std::malloc(size);
  void* moved = std::malloc(size ? size : 1);
  if (!moved) return nullptr;
  std::memcpy(moved, p, std::min(allocated_size(p), size));
  zeroing_free(p);
  return moved;
}
char* zeroing_strdup(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

CURLcode init_curl() {
  return curl_global_init_mem(CURL_GLOBAL_DEFAULT, std::malloc, zeroing_free, zeroing_realloc,
                              zeroing_strdup, std::calloc);
}

// Headers that carry a token are built in zeroing memory and wiped before curl frees them.
struct HeaderList {
  curl_slist* list = nullptr;
  void add(std::string_view name, std::string_view value) {
    SecretBuffer line(name.size() + 2 + value.size() + 1);
    std::memcpy(line.data(), name.data(), name.size());
    std::memcpy(line.data() + name.size(), ": ", 2);
    if (!value.empty()) std::memcpy(line.data() + name.size() + 2, value.data(), value.size());
    list = curl_slist_append(list, reinterpret_cast<const char*>(line.data()));  // NUL-ended
  }
  void add_bearer(std::string_view token) {
    SecretBuffer value(7 + token.size());
    std::memcpy(value.data(), "Bearer ", 7);
    if (!token.empty()) std::memcpy(value.data() + 7, token.data(), token.size());
    add("authorization", value.view());
  }
  ~HeaderList() {
    for (auto* node = list; node; node = node->next) {
      if (node->data) sodium_memzero(node->data, std::char_traits<char>::length(node->data));
    }
    curl_slist_free_all(list);
  }
};

// What the write callback collects or forwards.
struct Sink {
  CURL* easy = nullptr;
  SecretBuffer body;  // an answer may carry a token
  bool too_large = false;
  // Streams only.
  const StreamHandlers* stream = nullptr;
  bool decided = false;   // status looked at
  bool accepted = false;  // 2xx: chunks go to the handlers
  bool ended_by_handler = false;
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink.stream && !sink.decided) {
    long status = 0;
    curl_easy_getinfo(sink.easy, CURLINFO_RESPONSE_CODE, &status);
    sink.decided = true;
    sink.accepted = status >= 200 && status <= 299;
  }
  if (sink.accepted) {
    if (!sink.stream->on_chunk(std::string_view(data, n))) {
      sink.ended_by_handler = true;
      return 0;
    }
    return n;
  }
  // Bounded read: past the limit the transfer stops at once instead of buffering the rest.
  if (sink.body.size() + n > kMaxAnswerBytes) {
    sink.too_large = true;
    return 0;
  }
  sink.body.append(std::span(reinterpret_cast<const unsigned char*>(data), n));
  return n;
}

// Streams learn that they are connected as soon as the headers are in, not at the first byte:
// a quiet alert stream may send nothing for a long time.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const size_t n = size * count;
  const bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
  if (blank && !sink.decided) {
    long status = 0;
    curl_easy_getinfo(sink.easy, CURLINFO_RESPONSE_CODE, &status);
    // Interim answers (100 Continue) are followed by the real one.
    if (status >= 200) {
      sink.decided = true;
      sink.accepted = status <= 299;
      if (sink.accepted && sink.stream->on_open) sink.stream->on_open();
    }
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& sink = *static_cast<Sink*>(user);
  if (sink.stream && sink.stream->stop && sink.stream->stop()) {
    sink.ended_by_handler = true;
    return 1;
  }
  return 0;
}

template <typename Json = json>
Json parse_or_null(const SecretBuffer& body) {
  if (body.empty()) return nullptr;
  Json value = Json::parse(body.data(), body.data() + body.size(), nullptr,
                           /*allow_exceptions=*/false);
  return value.is_discarded() ? Json(nullptr) : value;
}

// The status test of every form that has one.
std::expected<json, ServiceError> judge(long status, const SecretBuffer& body) {
  json value = parse_or_null(body);
  if (status >= 200 && status <= 299) return value;
  if (status == 401) return std::unexpected(ServiceError::rejected(error_text(value)));
  return std::unexpected(ServiceError::http(static_cast<std::uint16_t>(status), error_text(value)));
}

}  // namespace

ServiceError ServiceError::network(std::string description) {
  return {Kind::network_failure, 0, utf8_prefix(description, kDescriptionMax)};
}

std::string utf8_prefix(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) {
      if (chars == n) return std::string(text.substr(0, i));
      ++chars;
    }
  }
  return std::string(text);
}

std::string error_text(const json& value) {
  if (value.is_object()) {
    auto it = value.find("error");
    if (it != value.end() && it->is_string()) return utf8_prefix(it->get<std::string>(), 200);
  }
  return "request failed";
}

struct HttpClient::Impl {
  HttpConfig config;
  bool https_only = false;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::unique_ptr<CurlTrust> trust;

  ~Impl() {
    if (share) curl_share_cleanup(share);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }

  // One request of any form. On success the sink holds the body (or the stream has run).
  std::expected<long, ServiceError> perform(Form form, const std::string& path,
                                            std::string_view token, const json* body,
                                            std::string_view stepup, Sink& sink) const {
    CURL* easy = curl_easy_init();
    if (!easy) return std::unexpected(ServiceError::network("could not start a request"));
    sink.easy = easy;
    const std::string url = config.origin + path;
    std::array<char, CURL_ERROR_SIZE> error{};
    HeaderList headers;
    std::string payload;

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_SHARE, share);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, https_only ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https_only ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, config.connect_timeout_ms);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     config.timeout_override_ms > 0 ? config.timeout_override_ms : timeout_ms(form));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    trust->apply(easy);
    if (form == Form::stream_get) {
      curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
      curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &sink);
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
      headers.add("accept", "text/event-stream");
    }
    if (has_token(form)) headers.add_bearer(token);
    if (form == Form::stepup_post) headers.add("x-zuzu-stepup", stepup);
    if (body) {
      payload = body->dump();
      headers.add("content-type", "application/json");
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, payload.c_str());
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    sink.easy = nullptr;

    if (sink.too_large) return std::unexpected(ServiceError::http(status, "response too large"));
    if (code == CURLE_OK) return status;
    // Once a stream's answer was accepted, whatever ends it (our handler, the stop check, the
    // time-out, a peer or proxy that cuts it mid-read) is the stream's end, not a failure to reach
    // the service: the poller reconnects at once instead of backing off.
    if (sink.accepted) return status;
    std::string description = error[0] ? error.data() : curl_easy_strerror(code);
    return std::unexpected(ServiceError::network(std::move(description)));
  }
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(HttpConfig config) {
  static const CURLcode global = init_curl();
  if (global != CURLE_OK) return std::unexpected("http client");
  crypto::ensure_sodium();
  auto impl = std::make_unique<Impl>();
  impl->https_only = config.origin.starts_with("https://");
  auto trust = load_curl_trust(config.extra_ca);
  if (!trust) return std::unexpected(trust.error());
  impl->trust = std::move(*trust);
  impl->config = std::move(config);
  impl->share = curl_share_init();
  if (!impl->share) return std::unexpected("http client");
  curl_share_setopt(impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
  curl_share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
  curl_share_setopt(impl->share, CURLSHOPT_USERDATA, impl.get());
  for (auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    curl_share_setopt(impl->share, CURLSHOPT_SHARE, data);
  }
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

const std::string& HttpClient::origin() const { return impl_->config.origin; }

std::expected<json, ServiceError> HttpClient::send(const Request& request) const {
  Sink sink;
  const json* body = request.body ? &*request.body : nullptr;
  auto status = impl_->perform(request.form, request.path, request.token, body, request.stepup,
                               sink);
  if (!status) return std::unexpected(status.error());
  auto judged = judge(*status, sink.body);
  // Answers carry tokens (step-up, device): the raw text goes once it is parsed.
  sodium_memzero(sink.body.data(), sink.body.size());
  return judged;
}

std::expected<Answer, ServiceError> HttpClient::send_anonymous(const std::string& path,
                                                               const json& body) const {
  Sink sink;
  auto status = impl_->perform(Form::anonymous_post, path, {}, &body, {}, sink);
  if (!status) return std::unexpected(status.error());
  Answer answer{*status, parse_or_null(sink.body)};
  sodium_memzero(sink.body.data(), sink.body.size());
  return answer;
}

std::expected<SecretAnswer, ServiceError> HttpClient::send_anonymous_secret(
    const std::string& path, const json& body) const {
  Sink sink;
  auto status = impl_->perform(Form::anonymous_post, path, {}, &body, {}, sink);
  if (!status) return std::unexpected(status.error());
  return SecretAnswer{*status, parse_or_null<secret_json>(sink.body)};
}

std::expected<void, ServiceError> HttpClient::stream(const std::string& path,
                                                     std::string_view token,
                                                     const StreamHandlers& handlers) const {
  Sink sink;
  sink.stream = &handlers;
  auto status = impl_->perform(Form::stream_get, path, token, nullptr, {}, sink);
  if (!status) return std::unexpected(status.error());
  if (*status >= 200 && *status <= 299) return {};
  auto judged = judge(*status, sink.body);
  return std::unexpected(judged.error());
}

}  // namespace zuzu
