#include "core/security/sodium_ready.h"

#include <cstdlib>

#include <sodium.h>

#include "core/security/random_source.h"

namespace zuzu::crypto {

void ensure_sodium() noexcept {
  static const bool ready = [] {
    // The random source is libsodium's to take only before it starts.
    if (const auto* source = system_random_source()) {
      if (randombytes_set_implementation(const_cast<randombytes_implementation*>(source)) != 0) {
        return false;
      }
    }
    return sodium_init() >= 0;
  }();
  if (!ready) std::abort();
}

}  // namespace zuzu::crypto
