// The lock policy's text, which is also the message its MAC covers: whatever is read writes
// back to one fixed text that reads the same, and checking it never fails hard.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/security/policy.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto policy = zuzu::parse_policy_text(text);
  if (!policy) {
    FUZZ_CHECK(!policy.error().empty());
    return 0;
  }
  const std::string written = zuzu::serialize_policy(*policy);
  const auto again = zuzu::parse_policy_text(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *policy);
  FUZZ_CHECK(zuzu::serialize_policy(*again) == written);
  for (const bool biometrics : {false, true}) {
    const auto checked = zuzu::validate_policy(*policy, biometrics);
    FUZZ_CHECK(checked || !checked.error().empty());
  }
  return 0;
}
