#include "core/service/address_detector.h"

#include <cstdint>

namespace zuzu {
namespace {

// Decodes one UTF-8 character at text[i]; advances i. Broken bytes decode as themselves, one at a
// time: a lead byte whose sequence is cut, or runs into a byte that cannot continue it, or spells
// a character the short way round (an overlong), must not swallow what follows and read as white
// space (E2 C0 + a line feed would otherwise be U+200A).
std::uint32_t next_char(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i]);
  const std::size_t len =
      b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (len == 1 || i + len > text.size()) {
    ++i;
    return b;
  }
  std::uint32_t cp = b & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[len]) {
    ++i;
    return b;
  }
  i += len;
  return cp;
}

// Unicode White_Space.
bool is_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
  // Find the first and last characters that are not white space.
  std::size_t begin = 0, end = 0, i = 0;
  bool seen = false;
  while (i < text.size()) {
    const std::size_t at = i;
    if (!is_space(next_char(text, i))) {
      if (!seen) begin = at;
      seen = true;
      end = i;
    }
  }
  return seen ? text.substr(begin, end - begin) : std::string_view();
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_base58(char c) {
  return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'H') || (c >= 'J' && c <= 'N') ||
         (c >= 'P' && c <= 'Z') || (c >= 'a' && c <= 'k') || (c >= 'm' && c <= 'z');
}

bool is_evm(std::string_view t) {
  if (t.size() != 42 || !t.starts_with("0x")) return false;
  for (char c : t.substr(2)) {
    if (!is_hex(c)) return false;
  }
  return true;
}

bool is_solana(std::string_view t) {
  if (t.size() < 32 || t.size() > 44) return false;
  bool digit = false, lower = false, upper = false;
  for (char c : t) {
    if (!is_base58(c)) return false;
    digit |= c >= '0' && c <= '9';
    lower |= c >= 'a' && c <= 'z';
    upper |= c >= 'A' && c <= 'Z';
  }
  // Plain words and one-case runs of base58 letters are not taken for addresses.
  return digit && lower && upper;
}

}  // namespace

std::optional<DetectedAddress> detect_address(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.size() > 64) return std::nullopt;
  for (std::size_t i = 0; i < t.size();) {
    if (is_space(next_char(t, i))) return std::nullopt;
  }
  if (is_evm(t)) return DetectedAddress{"evm", std::string(t)};
  if (is_solana(t)) return DetectedAddress{"solana", std::string(t)};
  return std::nullopt;
}

}  // namespace zuzu
