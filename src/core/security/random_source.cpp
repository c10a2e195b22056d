#include "core/security/random_source.h"

namespace zuzu::crypto {

const randombytes_implementation* system_random_source() noexcept { return nullptr; }

}  // namespace zuzu::crypto
