#include <gtest/gtest.h>

#include <vector>

#include "core/alerts/sse_reader.h"

namespace zuzu {
namespace {

std::vector<SseEvent> read_chunks(const std::vector<std::string>& chunks, bool* overflowed = nullptr) {
  SseReader reader;
  std::vector<SseEvent> events;
  for (const auto& chunk : chunks) {
    if (!reader.feed(chunk, [&](const SseEvent& e) { events.push_back(e); }) && overflowed) {
      *overflowed = true;
    }
  }
  return events;
}

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::pair<std::string, std::string>> events;  // type, data
};

TEST(SseReader, SplitsEventsWhereverTheChunksBreak) {
  const std::string banana = "\xF0\x9F\x8D\x8C";  // 🍌, four bytes
  const Case cases[] = {
      {"two events in one chunk",
       {"event: alert\ndata: {\"id\":1}\n\nevent: alert\ndata: {\"id\":2}\n\n"},
       {{"alert", "{\"id\":1}"}, {"alert", "{\"id\":2}"}}},
      {"one event over three chunks, split inside an emoji",
       {"event: alert\ndata: {\"title\":\"" + banana.substr(0, 2),
        banana.substr(2) + " filled\"}\n",
        "\n"},
       {{"alert", "{\"title\":\"" + banana + " filled\"}"}}},
      {"CR LF line ends", {"event: alert\r\ndata: {}\r\n\r\n"}, {{"alert", "{}"}}},
      {"CR LF split between chunks", {"event: alert\r", "\ndata: {}\r", "\n\r", "\n"}, {{"alert", "{}"}}},
      {"bare CR line ends", {"event: alert\rdata: {}\r\r"}, {{"alert", "{}"}}},
      {"data lines join without a separator",
       {"event: alert\ndata: {\"a\":\ndata: 1}\n\n"},
       {{"alert", "{\"a\":1}"}}},
      {"fields need their space; other lines are ignored",
       {"event:alert\ndata:{}\n: comment\nid: 7\nretry: 10\n\n"},
       {{"", ""}}},
      {"an invalid byte becomes U+FFFD", {"data: a\xFF" "b\n\n"}, {{"", "a\xEF\xBF\xBD" "b"}}},
  };
  for (const auto& c : cases) {
    const auto events = read_chunks(c.chunks);
    ASSERT_EQ(events.size(), c.events.size()) << c.name;
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].type, c.events[i].first) << c.name;
      EXPECT_EQ(events[i].data, c.events[i].second) << c.name;
    }
  }
}

TEST(SseReader, RefusesAnOpenEventPastTheLimitAndStartsAfresh) {
  SseReader reader;
  int events = 0;
  auto count = [&](const SseEvent&) { ++events; };
  const std::string big = "data: " + std::string(SseReader::kMaxPending, 'x');
  EXPECT_FALSE(reader.feed(big, count));
  EXPECT_TRUE(reader.feed("event: alert\ndata: {}\n\n", count));
  EXPECT_EQ(events, 1) << "the reader was reset, not left holding the big text";
  // Many small complete events never count against the limit.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "event: alert\ndata: {}\n\n";
  EXPECT_TRUE(reader.feed(many, count));
  EXPECT_EQ(events, 20001);
}

TEST(Utf8Decoder, CompletesCharactersAcrossChunksAndReplacesBrokenOnes) {
  struct DecodeCase {
    const char* name;
    std::vector<std::string> chunks;
    std::string out;
  };
  const DecodeCase cases[] = {
      {"split three ways", {"\xE2", "\x82", "\xAC"}, "\xE2\x82\xAC"},
      {"stray continuation", {"a\x80z"}, "a\xEF\xBF\xBDz"},
      {"truncated then ASCII", {"\xE2\x82", "z"}, "\xEF\xBF\xBDz"},
      {"surrogate half", {"\xED\xA0\x80"}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong", {"\xC0\xAF"}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    Utf8Decoder decoder;
    std::string out;
    for (const auto& chunk : c.chunks) out += decoder.decode(chunk);
    EXPECT_EQ(out, c.out) << c.name;
  }
}

}  // namespace
}  // namespace zuzu
