// Every block-filling build of the built-in Argon2 that this processor runs gives the published
// answer and the answer the portable reference code gives at the vault's own cost: a wrong
// instruction-set build would otherwise lock users out only on some machines.
#include <fill_segment_select.h>
#include <gtest/gtest.h>

#include <string>

#include "core/security/kdf.h"
#include "hex.h"

namespace zuzu {
namespace {

using sectest::repeat;
using sectest::to_hex;

class Argon2Builds : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!zuzu_argon2_force_fill_path(GetParam())) GTEST_SKIP() << GetParam() << " does not run here";
  }
  void TearDown() override { zuzu_argon2_force_fill_path(nullptr); }
};

TEST_P(Argon2Builds, GiveTheKnownAnswers) {
  ASSERT_STREQ(zuzu_argon2_fill_path(), GetParam());
  const std::vector<unsigned char> pin = {'2', '5', '8', '0'};
  struct Case {
    const char* name;
    std::vector<unsigned char> password, salt, key, associated;
    Kdf kdf;
    const char* tag;
  };
  const Case cases[] = {
      // RFC 9106, section 5.3: four lanes, filled on four threads.
      {"RFC 9106 Argon2id", repeat(0x01, 32), repeat(0x02, 16), repeat(0x03, 8), repeat(0x04, 12),
       Kdf{32, 3, 4}, "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"},
      // A vault's 32-byte salt at new vaults' cost, and at a small two-lane one. The answers are
      // those of the distribution's portable libargon2 (0~20171227) for the same input: vaults
      // written before the library was built in must still open.
      {"vault cost", pin, repeat(0x07, 32), {}, {}, Kdf{65536, 3, 1},
       "ce936b3c8e3195e202a0f4e566b915d640072bdcd928038c37a11e907fb4e359"},
      {"two lanes", pin, repeat(0x07, 32), {}, {}, Kdf{64, 1, 2},
       "ccba829da58f55e118767b3cb9d01b0f4684d090d5fae0457e24f8c7de902ff1"},
  };
  for (const auto& c : cases) {
    const auto tag = crypto::argon2id_raw(c.password, c.salt, c.key, c.associated, c.kdf, 32);
    ASSERT_TRUE(tag.has_value()) << c.name << ": " << tag.error();
    EXPECT_EQ(to_hex(tag->bytes()), c.tag) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(EachBuild, Argon2Builds, ::testing::Values("sse2", "avx2", "avx512", "ref"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zuzu
