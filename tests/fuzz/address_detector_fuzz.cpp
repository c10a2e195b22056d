// The address detector sees whatever the user copies: it finds at most one address, which is a
// part of the text, is found again on its own, and does not depend on white space around it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/service/address_detector.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto found = zuzu::detect_address(text);
  const auto padded = zuzu::detect_address(" \t" + std::string(text) + "\n\u3000");
  FUZZ_CHECK(found == padded);
  if (!found) return 0;
  FUZZ_CHECK(found->kind == "evm" || found->kind == "solana");
  FUZZ_CHECK(found->kind != "evm" || found->address.size() == 42);
  FUZZ_CHECK(found->kind != "solana" || (found->address.size() >= 32 && found->address.size() <= 44));
  FUZZ_CHECK(text.find(found->address) != std::string_view::npos);
  FUZZ_CHECK(zuzu::detect_address(found->address) == found);
  return 0;
}
