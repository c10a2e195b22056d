#pragma once
// Argon2id key derivation (RFC 9106, version 0x13) through the Argon2 library built into the
// program (third_party/argon2). libsodium's own pwhash only takes 16-byte salts; our vaults carry
// 32-byte salts and whatever m/t/p they were created with.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/security/secret_buffer.h"

namespace zuzu {

// Argon2id cost parameters as stored in a vault's "kdf".
struct Kdf {
  std::uint32_t m = 65536;  // memory, KiB
  std::uint32_t t = 3;      // passes
  std::uint32_t p = 1;      // lanes
  bool operator==(const Kdf&) const = default;
};

namespace crypto {

inline constexpr std::size_t kSaltSize = 32;
inline constexpr std::size_t kKeySize = 32;

// The most a stored "kdf" may cost. New vaults take 64 MiB × 3 passes (about 0.2 s here); a
// record asking for more than 32 passes, or for more than 16 times that memory × passes, was not
// written by this program. That leaves room for a later, costlier default and still keeps the
// worst attempt within a few seconds, where an edited t of 2^32 − 1 would never end.
inline constexpr std::uint32_t kMaxPasses = 32;
inline constexpr std::uint64_t kMaxMemoryPasses = 16ull * 65536 * 3;
[[nodiscard]] bool cost_within_bound(const Kdf& kdf) noexcept;

// 32-byte wrapping key from a secret. The error is the Argon2 library's own message (for example when the
// parameters are out of its range), which reaches the user unchanged.
[[nodiscard]] std::expected<SecretBuffer, std::string> argon2id(std::string_view secret,
                                                                std::span<const unsigned char> salt,
                                                                const Kdf& kdf);

// The full Argon2id with the optional secret key and associated data and any output length. The
// vault never uses the extras; they are here so the derivation can be checked against the
// published test vectors, which use them.
[[nodiscard]] std::expected<SecretBuffer, std::string> argon2id_raw(
    std::span<const unsigned char> password, std::span<const unsigned char> salt,
    std::span<const unsigned char> key, std::span<const unsigned char> associated, const Kdf& kdf,
    std::size_t out_size);

}  // namespace crypto
}  // namespace zuzu
