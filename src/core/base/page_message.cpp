#include "core/base/page_message.h"

#include <exception>
#include <string>
#include <string_view>

#include <sodium.h>

#include "core/security/secret_json.h"

namespace zuzu {
namespace {

// Builds the value like the library's own DOM parser, but gives up at the depth bound. The text
// is lexed as secret_json, whose token buffer is zeroed when freed, because a message may carry
// a PIN; each text is handed on through a copy that is wiped at once.
class BoundedSax {
 public:
  explicit BoundedSax(json& out) : dom_(out, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(secret_json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(secret_json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  // The library's binary readers, compiled in beside its text reader, pass a plain string here.
  template <typename Text>
  bool number_float(secret_json::number_float_t v, const Text& s) {
    return with_copy(s, [&](std::string& text) { return dom_.number_float(v, text); });
  }
  bool string(secret_string& v) {
    return with_copy(v, [&](std::string& text) { return dom_.string(text); });
  }
  bool binary(secret_json::binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool key(secret_string& v) {
    return with_copy(v, [&](std::string& text) { return dom_.key(text); });
  }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  [[nodiscard]] bool too_deep() const { return too_deep_; }

 private:
  template <typename Text, typename Fn>
  static bool with_copy(const Text& v, Fn&& fn) {
    const std::string_view view(v);
    std::string text(view.data(), view.size());
    const bool ok = fn(text);
    sodium_memzero(text.data(), text.size());
    return ok;
  }

  bool enter() {
    if (++depth_ > kMaxMessageDepth) {
      too_deep_ = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace

std::expected<json, std::string> parse_page_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return std::unexpected(std::string(kMessageTooLarge));
  try {
    json value;
    BoundedSax sax(value);
    const bool ok = secret_json::sax_parse(text.begin(), text.end(), &sax,
                                           secret_json::input_format_t::json, /*strict=*/true);
    if (sax.too_deep()) return std::unexpected(std::string(kMessageTooDeep));
    if (!ok || value.is_discarded()) return std::unexpected(std::string(kBadMessage));
    return value;
  } catch (const std::exception&) {
    return std::unexpected(std::string(kBadMessage));
  }
}

}  // namespace zuzu
