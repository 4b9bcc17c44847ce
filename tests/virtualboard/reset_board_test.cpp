// A board reset to power-on for a scenario boots as a new board does, and a restarted host guest
// as a new one: every example scenario, booted right after another scenario, gives the boot a new
// board gives, down to the trace digest, the waits and every byte of the guest's RAM.
#include "Board.h"
#include "ExactBoot.h"
#include "ExampleScenarios.h"
#include "ReusableBoard.h"
#include "compare/BackendBoot.h"
#include "compare/BootComparison.h"
#include "devices/BoardModels.h"
#include "guest/HostGuest.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace vboard {
namespace {

SnapshotBoot Snapshot(BootRecord record, Board& board, HostGuest& guest) {
    SnapshotBoot boot{std::move(record), board.trace().Digest(), {}};
    for (const HostRegion& region : guest.MappedRegions()) {
        // The boot is over: the foundation's poisoning (sanitized build) need not guard it.
        guest.AllowAccess(region.base, region.size);
        const auto bytes = std::as_bytes(guest.Bytes(region.base, region.size));
        const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
        boot.ram.insert(boot.ram.end(), first, first + bytes.size());
    }
    return boot;
}

// Each scenario boots on the reset board right after the scenario before it did (the default
// scenario after the last one), then on a new board on the same guest, restarted.
TEST(ResetBoard, EveryScenarioBootsAsOnANewBoard) {
    const std::vector<Scenario> scenarios = ExampleScenarios();
    ReusableBoard reusable;
    static_cast<void>(reusable.Boot(scenarios.back()));
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const SnapshotBoot reset =
            Snapshot(reusable.Boot(scenario), reusable.board(), reusable.guest());
        reusable.guest().Restart();
        Board built(scenario);
        ExpectExactlySameBoot(reset,
                              Snapshot(built.Boot(reusable.guest()), built, reusable.guest()));
    }
    EXPECT_EQ(reusable.Resets(), scenarios.size());
}

// The restarted guest against a new one, where host addresses differ: the comparison the two
// backends must pass, addresses normalised.
TEST(ResetBoard, AReusedBoardAndGuestBootAsNewOnes) {
    const std::vector<Scenario> scenarios = ExampleScenarios();
    ReusableBoard reusable;
    static_cast<void>(reusable.Boot(scenarios.back()));
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        for (const std::string& difference :
             BootDifferences(BootOnHost(scenario), BootOnHost(reusable, scenario))) {
            ADD_FAILURE() << difference;
        }
    }
}

// What a caller adjusts on the models before the boot stays with that boot: the next reset
// powers the board on from its scenario alone.
TEST(ResetBoard, ForgetsTheLastBootsAdjustments) {
    ReusableBoard reusable;
    const Booted woken = BootOnHost(reusable, DefaultScenario(), [](BoardModels& models) {
        models.acpi().Registers().Set(PM1_STATUS, 16, PM1_WAKE_STATUS);
    });
    const Booted plain = BootOnHost(reusable, DefaultScenario());
    EXPECT_NE(woken.digest, plain.digest);
    EXPECT_TRUE(BootDifferences(BootOnHost(DefaultScenario()), plain).empty());
}

// What a boot sets on the bus and trace (a watchdog, a trace capacity, as fuzzed boots do) and a
// power-off between boots leave nothing behind: the next boot keeps every record a new board keeps.
TEST(ResetBoard, ForgetsTheLastBootsBusSettingsAndPowerOff) {
    ReusableBoard reusable;
    Board& first = reusable.Reset(DefaultScenario());
    first.bus().SetWatchdogNs(1);
    first.trace().SetCapacity(16);
    static_cast<void>(first.Boot(reusable.guest()));
    reusable.PowerOff();
    EXPECT_THROW(reusable.board(), std::logic_error);
    const Booted reset = BootOnHost(reusable, DefaultScenario());
    const Booted built = BootOnHost(DefaultScenario());
    EXPECT_TRUE(BootDifferences(built, reset).empty());
    EXPECT_EQ(reset.trace.size(), built.trace.size());
    EXPECT_TRUE(reset.record.defects.empty());
}

TEST(ResetBoard, KeepsOneBoardAndItsBus) {
    ReusableBoard reusable;
    EXPECT_THROW(reusable.board(), std::logic_error);
    Board& first = reusable.Reset(DefaultScenario());
    Bus* bus = &first.bus();
    static_cast<void>(first.Boot(reusable.guest()));
    Board& second = reusable.Reset(DefaultScenario());
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(&second.bus(), bus);
    EXPECT_EQ(second.trace().Count(), 0u);
    EXPECT_EQ(second.clock().Now(), 0u);
    EXPECT_EQ(reusable.Resets(), 1u);
}

} // namespace
} // namespace vboard
