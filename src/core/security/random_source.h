#pragma once
// Where libsodium takes its random bytes, and so every key, nonce and salt of the program. Set
// once, before libsodium starts (ensure_sodium). Null keeps libsodium's own choice: getrandom(2)
// on Linux. The Windows build links its own definition (src/platform/win/random_source.cpp): the
// system's preferred generator, BCryptGenRandom.
#include <sodium.h>

namespace zuzu::crypto {

[[nodiscard]] const randombytes_implementation* system_random_source() noexcept;

}  // namespace zuzu::crypto
