#include "core/base/curl_tls.h"

#include <malloc.h>

#include <fstream>
#include <iterator>

namespace zuzu {
namespace {

class SchannelTrust final : public CurlTrust {
 public:
  explicit SchannelTrust(std::string extra_ca) : extra_ca_(std::move(extra_ca)) {}

  void apply(CURL* easy) const override {
    // Schannel verifies against the system's certificate store; with a CA file of its own (demo
    // and test builds, whose service has a certificate made for the run) curl checks the chain
    // against that file instead.
    if (!extra_ca_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, extra_ca_.c_str());
  }

 private:
  std::string extra_ca_;
};

// Read now, as the OpenSSL build does, so a missing or empty file fails the client's set-up
// rather than its first request.
bool has_certificate(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return text.find("-----BEGIN CERTIFICATE-----") != std::string::npos;
}

}  // namespace

std::expected<std::unique_ptr<CurlTrust>, std::string> load_curl_trust(
    const std::string& extra_ca) {
  if (!extra_ca.empty() && !has_certificate(extra_ca)) return std::unexpected("http client");
  return std::make_unique<SchannelTrust>(extra_ca);
}

std::size_t allocated_size(void* block) noexcept { return _msize(block); }

}  // namespace zuzu
