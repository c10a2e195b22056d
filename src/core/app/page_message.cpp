#include "core/app/page_message.h"

#include <exception>

namespace zuzu {
namespace {

// Builds the value like the library's own DOM parser, but gives up at the depth bound.
class BoundedSax {
 public:
  explicit BoundedSax(json& out) : dom_(out, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) {
    return dom_.number_float(v, s);
  }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
  bool key(json::string_t& v) { return dom_.key(v); }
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
    const bool ok = json::sax_parse(text.begin(), text.end(), &sax,
                                    json::input_format_t::json, /*strict=*/true);
    if (sax.too_deep()) return std::unexpected(std::string(kMessageTooDeep));
    if (!ok || value.is_discarded()) return std::unexpected(std::string(kBadMessage));
    return value;
  } catch (const std::exception&) {
    return std::unexpected(std::string(kBadMessage));
  }
}

}  // namespace zuzu
