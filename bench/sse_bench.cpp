// How fast the alert stream reader turns bytes into events.
#include <benchmark/benchmark.h>

#include "core/alerts/sse_reader.h"

namespace {

void BM_SseReaderThroughput(benchmark::State& state) {
  std::string stream;
  for (int i = 0; i < 2000; ++i) {
    stream += "event: alert\ndata: {\"id\":" + std::to_string(i) +
              R"(,"kind":"fill","title":"🍌 BUY $ZUZU filled","body":"0.05 SOL at 0.0000123","at":1767225600000,"ev":{"e":"buy_filled"}})" +
              "\n\n";
  }
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  std::size_t events = 0;
  for (auto _ : state) {
    zuzu::SseReader reader;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      (void)reader.feed(std::string_view(stream).substr(at, chunk),
                        [&](const zuzu::SseEvent& e) { events += e.data.size() > 0; });
    }
  }
  benchmark::DoNotOptimize(events);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_SseReaderThroughput)->Arg(16)->Arg(1500)->Arg(16384);

}  // namespace
