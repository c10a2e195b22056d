#include "core/alerts/sse_reader.h"

namespace zuzu {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the sequence a lead byte starts, 0 when it can start none.
std::size_t sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Whether byte k (1-based) of a sequence led by `lead` may be `b`.
bool continuation_ok(unsigned char lead, std::size_t k, unsigned char b) {
  if (k == 1) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
  }
  return b >= 0x80 && b <= 0xBF;
}

}  // namespace

std::string Utf8Decoder::decode(std::string_view bytes) {
  std::string in = std::move(carry_);
  carry_.clear();
  in.append(bytes);
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto lead = static_cast<unsigned char>(in[i]);
    const std::size_t len = sequence_length(lead);
    if (len == 1) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    if (len == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t k = 1;
    while (k < len && i + k < in.size() &&
           continuation_ok(lead, k, static_cast<unsigned char>(in[i + k]))) {
      ++k;
    }
    if (k == len) {
      out.append(in, i, len);
      i += len;
    } else if (i + k == in.size()) {
      carry_ = in.substr(i);  // a valid start, cut by the chunk: wait for the rest
      break;
    } else {
      out.append(kReplacement);  // the broken part counts as one character
      i += k;
    }
  }
  return out;
}

bool SseReader::feed(std::string_view bytes,
                     const std::function<void(const SseEvent&)>& on_event) {
  for (char c : utf8_.decode(bytes)) {
    if (c == '\n' && after_cr_) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    if (c == '\n' || c == '\r') {
      end_line(on_event);
      continue;
    }
    line_.push_back(c);
    if (++pending_ > kMaxPending) {
      reset();
      return false;
    }
  }
  return true;
}

void SseReader::end_line(const std::function<void(const SseEvent&)>& on_event) {
  if (line_.empty()) {
    // A blank line ends the event.
    if (pending_ > 0 || !event_.type.empty() || !event_.data.empty()) on_event(event_);
    event_ = {};
    pending_ = 0;
    return;
  }
  std::string_view line = line_;
  if (line.starts_with("event: ")) {
    event_.type = line.substr(7);
  } else if (line.starts_with("data: ")) {
    event_.data.append(line.substr(6));
  }
  ++pending_;  // the line break
  line_.clear();
}

void SseReader::reset() {
  *this = SseReader{};
}

}  // namespace zuzu
