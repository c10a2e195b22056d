// The alert stream's reader: whatever the bytes, the events are valid UTF-8 without line breaks,
// and they do not depend on where the network cut the stream into chunks.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/alerts/sse_reader.h"
#include "fuzz_check.h"

namespace {

struct Read {
  std::vector<zuzu::SseEvent> events;
  bool ok = true;
};

// Feeds the stream in chunks of the given lengths, cycling through them.
Read read_in_chunks(std::string_view stream, const std::vector<std::size_t>& lengths) {
  zuzu::SseReader reader;
  Read read;
  std::size_t at = 0;
  for (std::size_t n = 0; at < stream.size(); ++n) {
    const std::string_view chunk = stream.substr(at, lengths[n % lengths.size()]);
    at += chunk.size();
    read.ok = reader.feed(chunk, [&](const zuzu::SseEvent& e) { read.events.push_back(e); }) && read.ok;
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  const Read whole = read_in_chunks(stream, {stream.size() + 1});
  for (const auto& event : whole.events) {
    FUZZ_CHECK(zuzu::fuzz::valid_utf8(event.type));
    FUZZ_CHECK(zuzu::fuzz::valid_utf8(event.data));
    FUZZ_CHECK(event.type.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(event.data.find_first_of("\r\n") == std::string::npos);
  }
  // Byte by byte, and in uneven lengths picked by the stream's first byte.
  const std::size_t first = size ? data[0] % 7 : 0;
  for (const auto& lengths : {std::vector<std::size_t>{1}, std::vector<std::size_t>{first + 1, 3, 2, 8}}) {
    const Read split = read_in_chunks(stream, lengths);
    FUZZ_CHECK(split.ok == whole.ok);
    FUZZ_CHECK(split.events.size() == whole.events.size());
    for (std::size_t i = 0; i < split.events.size(); ++i) {
      FUZZ_CHECK(split.events[i].type == whole.events[i].type);
      FUZZ_CHECK(split.events[i].data == whole.events[i].data);
    }
  }
  return 0;
}
