// The Windows build's random source for libsodium: the system's preferred generator. Compiled
// into the core in place of src/core/security/random_source.cpp (see the top CMakeLists).
#include "core/security/random_source.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace zuzu::crypto {
namespace {

const char* name() { return "BCryptGenRandom"; }

void fill(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ULONG chunk = static_cast<ULONG>(
        std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
    // A generator that fails cannot be worked around: a predictable key is worse than no key.
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      std::abort();
    }
    bytes += chunk;
    size -= chunk;
  }
}

std::uint32_t next() {
  std::uint32_t value = 0;
  fill(&value, sizeof value);
  return value;
}

// stir and close have nothing to do: the system generator keeps no state of ours. uniform is
// left to libsodium, which draws from next() without modulo bias.
randombytes_implementation source = {
    .implementation_name = name,
    .random = next,
    .stir = nullptr,
    .uniform = nullptr,
    .buf = fill,
    .close = nullptr,
};

}  // namespace

const randombytes_implementation* system_random_source() noexcept { return &source; }

}  // namespace zuzu::crypto
