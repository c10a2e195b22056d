#include "core/security/kdf.h"

#include <algorithm>

#include <argon2.h>

#include "core/security/bytes.h"
#include "core/security/kdf_memory.h"

namespace zuzu::crypto {
namespace {

// A stored "kdf" can ask for any memory cost. New vaults use 64 MiB; we refuse anything above
// 16 times that instead of letting an edited record make the allocator (or the OOM killer) end
// the program. The refusal uses the Argon2 library's own wording for the same condition.
constexpr std::uint32_t kMaxMemoryKiB = 1024u * 1024u;
// The output does not depend on the thread count, only on the lanes; a few threads are enough
// and keep an odd "p" from spawning thousands of them.
constexpr std::uint32_t kMaxThreads = 4;

uint8_t* mutable_ptr(std::span<const unsigned char> bytes) {
  return bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data());
}

}  // namespace

std::expected<SecretBuffer, std::string> argon2id_raw(std::span<const unsigned char> password,
                                                      std::span<const unsigned char> salt,
                                                      std::span<const unsigned char> key,
                                                      std::span<const unsigned char> associated,
                                                      const Kdf& kdf, std::size_t out_size) {
  if (kdf.m > kMaxMemoryKiB) {
    return std::unexpected(std::string(argon2_error_message(ARGON2_MEMORY_TOO_MUCH)));
  }
  SecretBuffer out(out_size);
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = static_cast<uint32_t>(out_size);
  ctx.pwd = mutable_ptr(password);  // read only: the clear-password flag is not set
  ctx.pwdlen = static_cast<uint32_t>(password.size());
  ctx.salt = mutable_ptr(salt);
  ctx.saltlen = static_cast<uint32_t>(salt.size());
  ctx.secret = mutable_ptr(key);
  ctx.secretlen = static_cast<uint32_t>(key.size());
  ctx.ad = mutable_ptr(associated);
  ctx.adlen = static_cast<uint32_t>(associated.size());
  ctx.t_cost = kdf.t;
  ctx.m_cost = kdf.m;
  ctx.lanes = kdf.p;
  ctx.threads = std::clamp<uint32_t>(kdf.p, 1, kMaxThreads);
  ctx.version = ARGON2_VERSION_13;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  ctx.allocate_cbk = kdf_allocate;
  ctx.free_cbk = kdf_release;
  const int rc = argon2_ctx(&ctx, Argon2_id);
  if (rc != ARGON2_OK) return std::unexpected(std::string(argon2_error_message(rc)));
  return out;
}

bool cost_within_bound(const Kdf& kdf) noexcept {
  return kdf.t <= kMaxPasses && std::uint64_t{kdf.m} * kdf.t <= kMaxMemoryPasses;
}

std::expected<SecretBuffer, std::string> argon2id(std::string_view secret,
                                                  std::span<const unsigned char> salt,
                                                  const Kdf& kdf) {
  return argon2id_raw(as_bytes(secret), salt, {}, {}, kdf, kKeySize);
}

}  // namespace zuzu::crypto
