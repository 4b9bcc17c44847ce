// Whole boots of the default scenario on each backend: board assembly, the module's entry point,
// main sequence and post-memory work, as `boardinit-sim boot` runs them without a report. The
// image backend's figure includes loading the XIP copy into a new emulator for every boot.
#include "Board.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"
#include "scenario/Scenario.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using GuestMaker = std::function<std::unique_ptr<vboard::Guest>(vboard::Bus&)>;

void RunBoots(benchmark::State& state, const GuestMaker& makeGuest) {
    const vboard::Scenario scenario = vboard::DefaultScenario();
    uint64_t accesses = 0;
    for (auto _ : state) {
        vboard::Board board(scenario);
        const auto guest = makeGuest(board.bus());
        const vboard::BootRecord boot = board.Boot(*guest);
        accesses += boot.accesses;
        benchmark::DoNotOptimize(boot.virtualTimeNs);
    }
    state.counters["boots/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["accesses/s"] =
        benchmark::Counter(static_cast<double>(accesses), benchmark::Counter::kIsRate);
}

void BM_HostBoot(benchmark::State& state) {
    RunBoots(state, [](vboard::Bus&) { return vboard::MakeHostGuest(); });
}
BENCHMARK(BM_HostBoot)->Unit(benchmark::kMicrosecond);

void BM_ImageBoot(benchmark::State& state) {
    RunBoots(state, [](vboard::Bus& bus) {
        return vboard::MakeModuleImageGuest(bus, MODULE_IMAGE_DIR, vboard::MODULE_XIP_BASES[0]);
    });
}
BENCHMARK(BM_ImageBoot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
