#pragma once
// What the HTTPS client's set-up asks of curl's TLS library, which differs between the builds:
// OpenSSL on Linux (curl_tls_openssl.cpp), Schannel on Windows (curl_tls_schannel.cpp). The
// build compiles exactly one of them.
#include <cstddef>
#include <expected>
#include <memory>
#include <string>

#include <curl/curl.h>

namespace zuzu {

// The certificate authorities trusted for the service: the system's, plus a demo or test build's
// own.
class CurlTrust {
 public:
  virtual ~CurlTrust() = default;
  // Called on every new transfer before it starts.
  virtual void apply(CURL* easy) const = 0;
};

// `extra_ca`: a PEM file with at least one certificate, or empty for the system's roots alone.
[[nodiscard]] std::expected<std::unique_ptr<CurlTrust>, std::string> load_curl_trust(
    const std::string& extra_ca);

// The usable size of a block from std::malloc, so a block can be zeroed whole before it is freed.
[[nodiscard]] std::size_t allocated_size(void* block) noexcept;

}  // namespace zuzu
