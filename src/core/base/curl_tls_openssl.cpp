#include "core/base/curl_tls.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <malloc.h>

#include <cstdio>
#include <vector>

namespace zuzu {
namespace {

class OpenSslTrust final : public CurlTrust {
 public:
  ~OpenSslTrust() override {
    for (auto* cert : extra_roots_) X509_free(cert);
  }

  bool load(const std::string& file_name) {
    FILE* file = std::fopen(file_name.c_str(), "r");
    if (!file) return false;
    while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
      extra_roots_.push_back(cert);
    }
    std::fclose(file);
    return !extra_roots_.empty();
  }

  void apply(CURL* easy) const override {
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, prepare);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
  }

 private:
  static CURLcode prepare(CURL*, void* ssl_ctx, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    // OpenSSL otherwise keeps the plaintext of a received record (a link answer carries the
    // device token) in its buffer until it is overwritten.
    SSL_CTX_set_options(ctx, SSL_OP_CLEANSE_PLAINTEXT);
    auto* store = SSL_CTX_get_cert_store(ctx);
    for (auto* cert : static_cast<const OpenSslTrust*>(user)->extra_roots_) {
      X509_STORE_add_cert(store, cert);
    }
    return CURLE_OK;
  }

  std::vector<X509*> extra_roots_;
};

}  // namespace

std::expected<std::unique_ptr<CurlTrust>, std::string> load_curl_trust(
    const std::string& extra_ca) {
  auto trust = std::make_unique<OpenSslTrust>();
  if (!extra_ca.empty() && !trust->load(extra_ca)) return std::unexpected("http client");
  return trust;
}

std::size_t allocated_size(void* block) noexcept { return malloc_usable_size(block); }

}  // namespace zuzu
