// Whole boots of the default scenario on each backend: board assembly, the module's entry point,
// main sequence and post-memory work, as `boardinit-sim boot` runs them without a report. Each
// backend runs its old path beside its new one, so that their ratio holds on a loaded machine:
// the host backend with a new board and a new host guest for every boot (HostBoot), and with one
// board reset and one guest restarted for every boot (HostBootReset); HostBoot runs on today's bus,
// trace and models, so it shows what the reset saves, not what the faster access path saved as
// well (the README compares both with the tree before them); the image backend with a
// new emulator and the XIP copy loaded for every boot (Fresh), and with one emulator kept and
// restarted for every boot (Reused). One more image boot polls for seconds (StuckRdrand).
#include "Board.h"
#include "ReusableBoard.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"
#include "scenario/Scenario.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using GuestFor = std::function<vboard::Guest&(vboard::Bus&)>;

void CountBoots(benchmark::State& state, uint64_t accesses) {
    state.counters["boots/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["accesses/s"] =
        benchmark::Counter(static_cast<double>(accesses), benchmark::Counter::kIsRate);
}

void RunBoots(benchmark::State& state, const GuestFor& guestFor) {
    const vboard::Scenario scenario = vboard::DefaultScenario();
    uint64_t accesses = 0;
    for (auto _ : state) {
        vboard::Board board(scenario);
        const vboard::BootRecord boot = board.Boot(guestFor(board.bus()));
        accesses += boot.accesses;
        benchmark::DoNotOptimize(boot.virtualTimeNs);
    }
    CountBoots(state, accesses);
}

void BM_HostBoot(benchmark::State& state) {
    std::unique_ptr<vboard::Guest> guest;
    RunBoots(state, [&](vboard::Bus&) -> vboard::Guest& {
        guest = vboard::MakeHostGuest();
        return *guest;
    });
}
BENCHMARK(BM_HostBoot)->Unit(benchmark::kMicrosecond);

// The scenario is copied into the board for every boot, as for a new board.
void BM_HostBootReset(benchmark::State& state) {
    const vboard::Scenario scenario = vboard::DefaultScenario();
    vboard::ReusableBoard reusable;
    uint64_t accesses = 0;
    for (auto _ : state) {
        const vboard::BootRecord boot = reusable.Boot(scenario);
        accesses += boot.accesses;
        benchmark::DoNotOptimize(boot.virtualTimeNs);
    }
    CountBoots(state, accesses);
}
BENCHMARK(BM_HostBootReset)->Unit(benchmark::kMicrosecond);

void BM_ImageBootFresh(benchmark::State& state) {
    std::unique_ptr<vboard::Guest> guest;
    RunBoots(state, [&](vboard::Bus& bus) -> vboard::Guest& {
        guest.reset();
        guest = vboard::MakeModuleImageGuest(bus, MODULE_IMAGE_DIR, vboard::MODULE_XIP_BASES[0]);
        return *guest;
    });
}
BENCHMARK(BM_ImageBootFresh)->Unit(benchmark::kMillisecond);

void BM_ImageBootReused(benchmark::State& state) {
    vboard::ModuleImageGuests guests(MODULE_IMAGE_DIR);
    RunBoots(state, [&](vboard::Bus& bus) -> vboard::Guest& {
        return guests.For(bus, vboard::MODULE_XIP_BASES[0]);
    });
}
BENCHMARK(BM_ImageBootReused)->Unit(benchmark::kMillisecond);

// A boot whose RDRAND retry loop runs to its end (8,388,608 attempts, about 118 million guest
// instructions and two stack stores each, no bus access) on a kept emulator: what the emulator's
// per-block and per-instruction costs come to when the module polls a long time, as a fuzzed
// scenario with a stuck generator makes it.
void BM_ImageBootStuckRdrand(benchmark::State& state) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.cpu.rdrandStuck = true;
    vboard::ModuleImageGuests guests(MODULE_IMAGE_DIR);
    uint64_t instructions = 0;
    for (auto _ : state) {
        vboard::Board board(scenario);
        const vboard::BootRecord boot =
            board.Boot(guests.For(board.bus(), vboard::MODULE_XIP_BASES[0]));
        instructions += boot.instructions.value_or(0);
        benchmark::DoNotOptimize(boot.virtualTimeNs);
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImageBootStuckRdrand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
