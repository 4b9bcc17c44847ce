// A restarted image guest boots exactly as a new one: every example scenario, booted on a guest
// that last booted another scenario (and at the other XIP base), gives the boot a new emulator
// gives, down to the trace digest, the instruction count, the stack's peak and every byte of RAM.
#include "Board.h"
#include "ExactBoot.h"
#include "ExampleScenarios.h"
#include "MemoryMap.h"
#include "image/ImageBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace vboard {
namespace {

SnapshotBoot BootOn(Board& board, Guest& guest) {
    SnapshotBoot boot{board.Boot(guest), board.trace().Digest(), {}};
    for (const auto& [base, size] : {std::pair{CAR_STACK_BASE, CAR_STACK_SIZE},
                                     std::pair{BOARD_TABLES_BASE, BOARD_TABLES_SIZE},
                                     std::pair{PEI_MEMORY_BASE, PEI_MEMORY_SIZE}}) {
        const std::vector<uint8_t> bytes = CopyGuestBytes(guest, base, size);
        boot.ram.insert(boot.ram.end(), bytes.begin(), bytes.end());
    }
    return boot;
}

SnapshotBoot BootOnNewGuest(const Scenario& scenario, uint32_t base) {
    Board board(scenario);
    const auto guest = MakeModuleImageGuest(board.bus(), MODULE_IMAGE_DIR, base);
    return BootOn(board, *guest);
}

SnapshotBoot BootOnKeptGuest(ModuleImageGuests& guests, const Scenario& scenario, uint32_t base) {
    Board board(scenario);
    return BootOn(board, guests.For(board.bus(), base));
}

// Each scenario boots on the kept guest right after the scenario before it did (the default
// scenario after the last one), so every restart follows a different boot.
TEST(ReusedImageGuest, EveryScenarioBootsAsOnANewGuest) {
    const std::vector<Scenario> scenarios = ExampleScenarios();
    for (const uint32_t base : MODULE_XIP_BASES) {
        ModuleImageGuests guests(MODULE_IMAGE_DIR);
        static_cast<void>(BootOnKeptGuest(guests, scenarios.back(), base));
        for (const Scenario& scenario : scenarios) {
            SCOPED_TRACE(::testing::Message() << scenario.name << " at " << std::hex << base);
            ExpectExactlySameBoot(BootOnKeptGuest(guests, scenario, base),
                                  BootOnNewGuest(scenario, base));
        }
        EXPECT_EQ(guests.Restarts(), scenarios.size());
    }
}

// The kept guest is the same emulator boot after boot, not a new one each time.
TEST(ReusedImageGuest, KeepsOneGuestPerBase) {
    ModuleImageGuests guests(MODULE_IMAGE_DIR);
    Board first(DefaultScenario());
    Guest* kept = &guests.For(first.bus());
    static_cast<void>(first.Boot(*kept));
    Board second(DefaultScenario());
    EXPECT_EQ(&guests.For(second.bus()), kept);
    EXPECT_NE(&guests.For(second.bus(), MODULE_XIP_BASES[1]), kept);
    EXPECT_EQ(guests.Restarts(), 1u);
}

} // namespace
} // namespace vboard
