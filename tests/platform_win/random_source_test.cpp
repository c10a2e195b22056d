// The Windows build's random source is the system's, for libsodium's own draws too.
#include <gtest/gtest.h>

#include <sodium.h>

#include <set>
#include <string>

#include "core/security/random.h"
#include "core/security/sodium_ready.h"

namespace zuzu::crypto {
namespace {

TEST(RandomSource, IsBCryptGenRandomForTheCoreAndForLibsodium) {
  ensure_sodium();
  EXPECT_STREQ(randombytes_implementation_name(), "BCryptGenRandom");
  // Keys and nonces libsodium makes itself (crypto_box_keypair and the like) come from it too.
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    seen.insert(std::string(reinterpret_cast<char*>(key), sizeof key));
  }
  EXPECT_EQ(seen.size(), 64u);
  const auto big = random_public(1 << 20);
  EXPECT_NE(big, std::vector<unsigned char>(big.size(), 0)) << "a large draw is filled";
  EXPECT_LT(randombytes_uniform(10), 10u);
}

}  // namespace
}  // namespace zuzu::crypto
