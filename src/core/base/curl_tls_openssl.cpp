#include "core/base/curl_tls.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <malloc.h>

#include <cstdio>

namespace zuzu {
namespace {

// The paths curl was built to read its roots from (Debian: one bundle file and one hashed
// directory).
struct DefaultRoots {
  std::string file;
  std::string directory;
};

DefaultRoots curl_default_roots() {
  DefaultRoots roots;
  CURL* easy = curl_easy_init();
  if (!easy) return roots;
  char* value = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &value) == CURLE_OK && value) roots.file = value;
  value = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &value) == CURLE_OK && value) {
    roots.directory = value;
  }
  curl_easy_cleanup(easy);
  return roots;
}

// One store of trusted roots, read once and shared by every connection. Left to itself curl
// reads and parses the whole system bundle again for every new connection (the alert stream
// reconnects every minute or so, and every position poll may open one): a few hundred
// kilobytes of small blocks made and freed each time, which costs a core's time and leaves the
// heap fragmented over days.
class OpenSslTrust final : public CurlTrust {
 public:
  OpenSslTrust() : store_(X509_STORE_new()) {}
  ~OpenSslTrust() override { X509_STORE_free(store_); }
  OpenSslTrust(const OpenSslTrust&) = delete;
  OpenSslTrust& operator=(const OpenSslTrust&) = delete;

  bool ready() const { return store_ != nullptr; }

  // A missing system bundle leaves the store without those roots; connections to the service
  // then fail verification, as they would with curl reading the bundle itself.
  void load_system() {
    const auto roots = curl_default_roots();
    if (!roots.file.empty()) X509_STORE_load_file(store_, roots.file.c_str());
    if (!roots.directory.empty()) X509_STORE_load_path(store_, roots.directory.c_str());
  }

  bool load_extra(const std::string& file_name) {
    FILE* file = std::fopen(file_name.c_str(), "r");
    if (!file) return false;
    bool any = false;
    while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
      any = X509_STORE_add_cert(store_, cert) == 1 || any;
      X509_free(cert);
    }
    std::fclose(file);
    return any;
  }

  void apply(CURL* easy) const override {
    // With no file or directory named, curl loads nothing and leaves the roots to `prepare`.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, prepare);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
  }

 private:
  static CURLcode prepare(CURL*, void* ssl_ctx, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    // OpenSSL otherwise keeps the plaintext of a received record (a link answer carries the
    // device token) in its buffer until it is overwritten.
    SSL_CTX_set_options(ctx, SSL_OP_CLEANSE_PLAINTEXT);
    // The store is counted, not copied. Its roots are all in before the first connection; what
    // it learns later (roots looked up in the hashed directory) goes in under its own lock.
    SSL_CTX_set1_cert_store(ctx, static_cast<const OpenSslTrust*>(user)->store_);
    return CURLE_OK;
  }

  X509_STORE* store_;
};

}  // namespace

std::expected<std::unique_ptr<CurlTrust>, std::string> load_curl_trust(
    const std::string& extra_ca) {
  auto trust = std::make_unique<OpenSslTrust>();
  if (!trust->ready()) return std::unexpected("http client");
  trust->load_system();
  if (!extra_ca.empty() && !trust->load_extra(extra_ca)) return std::unexpected("http client");
  return trust;
}

std::size_t allocated_size(void* block) noexcept { return malloc_usable_size(block); }

}  // namespace zuzu
