// The vault record read back from the credential store: any text is refused with a message or
// read into a record that writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/security/vault_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto file = zuzu::parse_vault_file(text);
  if (!file) {
    FUZZ_CHECK(!file.error().empty());
    return 0;
  }
  const std::string written = zuzu::serialize_vault_file(*file);
  const auto again = zuzu::parse_vault_file(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *file);
  FUZZ_CHECK(zuzu::serialize_vault_file(*again) == written);
  return 0;
}
