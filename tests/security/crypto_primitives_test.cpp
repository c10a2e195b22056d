// Behaviour of the primitives beyond the published vectors: the sealed-value format, strict
// base64, the zeroing buffer and the key-derivation refusals that reach the user.
#include <gtest/gtest.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cstdlib>
#include <string>

#include "core/security/base64.h"
#include "core/security/bytes.h"
#include "core/security/hmac.h"
#include "core/security/process_guard.h"
#include "core/security/kdf.h"
#include "core/security/random.h"
#include "core/security/sealed_value.h"
#include "core/security/secret_buffer.h"
#include "core/security/wallet_key.h"
#include "hex.h"

namespace zuzu {
namespace {

using sectest::repeat;

TEST(SealedValue, RoundTripHasNonceCiphertextTagLayout) {
  const auto key = crypto::random_secret(32);
  const std::string_view token = "kvd0123456789012345678901234567890123456789012";
  const auto sealed = crypto::seal(key.bytes(), as_bytes(token), "label-a");
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sealed->size(), 116u);  // base64 of 24 + 46 + 16 bytes
  EXPECT_EQ(crypto::base64_decode(*sealed)->size(), 24u + token.size() + 16u);

  const auto opened = crypto::open(key.bytes(), *sealed, "label-a");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->view(), token);
}

TEST(SealedValue, FreshNonceEverySeal) {
  const auto key = crypto::random_secret(32);
  const auto a = crypto::seal(key.bytes(), as_bytes("same"), "l");
  const auto b = crypto::seal(key.bytes(), as_bytes("same"), "l");
  EXPECT_NE(*a, *b);
}

TEST(SealedValue, RefusesWrongKeyLabelOrAlteredBytes) {
  const auto key = crypto::random_secret(32);
  const auto other = crypto::random_secret(32);
  const std::string sealed = *crypto::seal(key.bytes(), as_bytes("secret"), "label-a");

  EXPECT_FALSE(crypto::open(other.bytes(), sealed, "label-a"));
  EXPECT_FALSE(crypto::open(key.bytes(), sealed, "label-b"));

  auto bytes = *crypto::base64_decode(sealed);
  bytes[30] ^= 1;
  EXPECT_FALSE(crypto::open(key.bytes(), crypto::base64_encode(bytes), "label-a"));
}

TEST(SealedValue, ShortOrMalformedInputNeverOpens) {
  const auto key = crypto::random_secret(32);
  // An empty plaintext seals to exactly 40 bytes and opens; one byte less never does.
  const std::string empty = *crypto::seal(key.bytes(), {}, "l");
  ASSERT_TRUE(crypto::open(key.bytes(), empty, "l").has_value());
  EXPECT_EQ(crypto::open(key.bytes(), empty, "l")->size(), 0u);
  auto bytes = *crypto::base64_decode(empty);
  bytes.pop_back();
  EXPECT_FALSE(crypto::open(key.bytes(), crypto::base64_encode(bytes), "l"));

  EXPECT_FALSE(crypto::open(key.bytes(), "", "l"));
  EXPECT_FALSE(crypto::open(key.bytes(), "not base64!", "l"));
  EXPECT_FALSE(crypto::seal(repeat(1, 31), as_bytes("x"), "l"));
  EXPECT_FALSE(crypto::open(repeat(1, 31), empty, "l"));
}

TEST(Base64, StandardAlphabetWithPaddingOnly) {
  EXPECT_EQ(crypto::base64_encode(as_bytes("f")), "Zg==");
  EXPECT_EQ(crypto::base64_encode(as_bytes("foobar")), "Zm9vYmFy");
  EXPECT_EQ(crypto::base64_encode(repeat(0xfb, 3)), "+/v7");
  EXPECT_EQ(crypto::base64_encode(repeat(0, 32)).size(), 44u);

  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"Zg==", true},   {"", true},        {"Zg", false},   {"Zg=", false},
      {"-_v7", false},  {"Zm9v\n", false}, {"Zh==", false},  // trailing bits set
      {" Zg==", false},
  };
  for (const auto& c : cases) EXPECT_EQ(crypto::base64_decode(c.text).has_value(), c.ok) << c.text;

  const auto secret = crypto::base64_decode_secret("Zm9vYmFy");
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(secret->view(), "foobar");
  EXPECT_EQ(crypto::base64_encode_secret(as_bytes("foobar")).view(), "Zm9vYmFy");
}

TEST(SecretBuffer, CopiesAreIndependentAndMovesEmptyTheSource) {
  SecretBuffer a = SecretBuffer::from_text("abcdef");
  SecretBuffer b = a;
  b.data()[0] = 'X';
  EXPECT_EQ(a.view(), "abcdef");
  EXPECT_EQ(b.view(), "Xbcdef");

  SecretBuffer c = std::move(a);
  EXPECT_EQ(c.view(), "abcdef");
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point

  c.truncate(3);
  EXPECT_EQ(c.view(), "abc");
  // The cut-off bytes are zeroed, not left behind in the allocation.
  EXPECT_EQ(c.data()[3], 0);
  EXPECT_EQ(c.data()[5], 0);

  c = b;
  EXPECT_EQ(c.view(), "Xbcdef");
  c.clear();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(SecretBuffer(4).view(), std::string_view("\0\0\0\0", 4));
}

TEST(Argon2id, RefusedParametersComeBackAsTheLibraryText) {
  const auto salt = repeat(7, 32);
  const struct {
    Kdf kdf;
    const char* message;
  } cases[] = {
      {{7, 1, 1}, "Memory cost is too small"},
      {{15, 1, 2}, "Memory cost is too small"},  // below 8 × lanes
      {{64, 0, 1}, "Time cost is too small"},
      {{64, 1, 0}, "Too few lanes"},
      {{0xFFFFFFFFu, 1, 1}, "Memory cost is too large"},
  };
  for (const auto& c : cases) {
    const auto key = crypto::argon2id("2580", salt, c.kdf);
    ASSERT_FALSE(key.has_value()) << c.message;
    EXPECT_EQ(key.error(), c.message);
  }
}

TEST(Argon2id, DependsOnSecretSaltAndCost) {
  const auto salt = repeat(7, 32);
  const auto base = crypto::argon2id("2580", salt, {8, 1, 1});
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(base->size(), 32u);
  EXPECT_EQ(crypto::argon2id("2580", salt, {8, 1, 1})->view(), base->view());
  EXPECT_NE(crypto::argon2id("2581", salt, {8, 1, 1})->view(), base->view());
  EXPECT_NE(crypto::argon2id("2580", repeat(8, 32), {8, 1, 1})->view(), base->view());
  EXPECT_NE(crypto::argon2id("2580", salt, {16, 1, 1})->view(), base->view());
  EXPECT_NE(crypto::argon2id("2580", salt, {8, 2, 1})->view(), base->view());
}

TEST(ConstantTime, ComparesLengthAndBytes) {
  EXPECT_TRUE(crypto::equal_constant_time(repeat(1, 32), repeat(1, 32)));
  EXPECT_FALSE(crypto::equal_constant_time(repeat(1, 32), repeat(1, 31)));
  auto other = repeat(1, 32);
  other[31] = 2;
  EXPECT_FALSE(crypto::equal_constant_time(repeat(1, 32), other));
}

TEST(WalletKey, IsTheEd25519PairOfTheLabelledHmacSeed) {
  const SecretBuffer data_key(repeat(9, 32));
  const auto pair = crypto::wallet_key_pair(data_key);
  ASSERT_TRUE(pair.has_value());
  const auto seed = crypto::hmac_sha256(data_key.bytes(), as_bytes("zuzu-desktop-wallet-key-v1"));
  EXPECT_EQ(pair->public_key, crypto::ed25519_from_seed(seed.bytes())->public_key);
  EXPECT_FALSE(crypto::wallet_key_pair(SecretBuffer(31)));
}

}  // namespace
}  // namespace zuzu

namespace zuzu {
namespace {

// Secret buffers live in guarded memory: a write one byte past the end hits an inaccessible
// page instead of silently landing in (or leaking into) its neighbour.
TEST(SecretBufferMemory, IsFencedAndGrowsWithoutLosingBytes) {
  SecretBuffer grown;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    const std::string piece = std::to_string(i) + ",";
    grown.append(std::span(reinterpret_cast<const unsigned char*>(piece.data()), piece.size()));
    expected += piece;
  }
  EXPECT_EQ(grown.view(), expected);
  EXPECT_EQ(SecretBuffer(5).view(), std::string(5, '\0')) << "fresh buffers read as zeros";

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SecretBuffer buffer(32);
        volatile unsigned char* past = buffer.data() + buffer.size();
        *past = 1;
      },
      "");
}

#if defined(__linux__)
TEST(ProcessGuard, TheProcessIsNotDumpable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        guard_process();
        std::exit(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace zuzu
