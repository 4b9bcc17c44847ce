// Whole boots of the default scenario on the host backend: board assembly, the module's entry
// point, main sequence and post-memory work, as `boardinit-sim boot` runs them without a report.
#include "Board.h"
#include "guest/HostGuest.h"
#include "scenario/Scenario.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HostBoot(benchmark::State& state) {
    const vboard::Scenario scenario = vboard::DefaultScenario();
    uint64_t accesses = 0;
    for (auto _ : state) {
        vboard::Board board(scenario);
        const auto guest = vboard::MakeHostGuest();
        const vboard::BootRecord boot = board.Boot(*guest);
        accesses += boot.accesses;
        benchmark::DoNotOptimize(boot.virtualTimeNs);
    }
    state.counters["boots/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["accesses/s"] =
        benchmark::Counter(static_cast<double>(accesses), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostBoot)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
