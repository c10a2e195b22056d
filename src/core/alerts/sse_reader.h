#pragma once
// Server-sent events read incrementally: bytes in, complete event blocks out. Chunks may split
// a UTF-8 character or a line anywhere, and lines may end in LF, CR LF or CR.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zuzu {

// Turns a byte stream into valid UTF-8: invalid sequences become U+FFFD, and a character cut
// at the end of one chunk is completed by the next.
class Utf8Decoder {
 public:
  [[nodiscard]] std::string decode(std::string_view bytes);

 private:
  std::string carry_;
};

struct SseEvent {
  std::string type;  // the "event: " line; empty when there was none
  std::string data;  // the "data: " lines joined without a separator
};

class SseReader {
 public:
  static constexpr std::size_t kMaxPending = 262144;

  // Feeds one chunk; on_event runs for every event completed by it. False when the text of the
  // event still open passed kMaxPending bytes: the reader is then reset and the caller should
  // drop the connection.
  [[nodiscard]] bool feed(std::string_view bytes,
                          const std::function<void(const SseEvent&)>& on_event);

 private:
  void end_line(const std::function<void(const SseEvent&)>& on_event);
  void reset();

  Utf8Decoder utf8_;
  std::string line_;
  SseEvent event_;
  std::size_t pending_ = 0;  // bytes since the last event boundary
  bool after_cr_ = false;    // a CR ended the last line: a following LF belongs to it
};

}  // namespace zuzu
