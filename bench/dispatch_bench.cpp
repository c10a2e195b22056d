// Cost of one command call through the table: lookup, argument checks, handler, reply.
#include <benchmark/benchmark.h>

#include "core/app/commands.h"
#include "core/app/startup.h"
#include "platform/fake/fake_platform.h"

namespace {

struct Quiet {
  zuzu::fake::FakePlatform fake;
  zuzu::ManualClock clock;
  std::shared_ptr<zuzu::Core> core;
  Quiet() {
    fake.on_event = [](std::string_view, const zuzu::json&) {};
    zuzu::StartupOptions options;
    options.http.origin = "https://127.0.0.1:9";
    core = *zuzu::start_core(fake.platform(), clock, options);
  }
  ~Quiet() { core->shutdown(); }
};

void BM_DispatchUiCommand(benchmark::State& state) {
  Quiet q;
  const zuzu::json args = {{"on", true}};
  for (auto _ : state) {
    zuzu::dispatch(*q.core, "set_pause", zuzu::json(args),
                   [](zuzu::Result r) { benchmark::DoNotOptimize(r); });
  }
}
BENCHMARK(BM_DispatchUiCommand);

void BM_DispatchRejected(benchmark::State& state) {
  Quiet q;
  const zuzu::json args = {{"on", 5}};
  for (auto _ : state) {
    zuzu::dispatch(*q.core, "set_pause", zuzu::json(args),
                   [](zuzu::Result r) { benchmark::DoNotOptimize(r); });
  }
}
BENCHMARK(BM_DispatchRejected);

}  // namespace


