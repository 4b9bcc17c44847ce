// A board reset to power-on for a scenario boots as a new board does, and a restarted host guest
// as a new one: every example scenario, booted right after another scenario, gives the boot a new
// board gives, down to the trace digest, the waits and every byte of the guest's RAM.
#include "Board.h"
#include "ExampleScenarios.h"
#include "ReusableBoard.h"
#include "compare/BackendBoot.h"
#include "compare/BootComparison.h"
#include "devices/BoardModels.h"
#include "guest/HostGuest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <tuple>
#include <vector>

namespace vboard {
namespace {

struct Boot {
    BootRecord record;
    uint64_t digest = 0;
    std::vector<uint8_t> ram; // every region the guest mapped for the boot, in order
};

Boot Snapshot(BootRecord record, Board& board, HostGuest& guest) {
    Boot boot{std::move(record), board.trace().Digest(), {}};
    for (const HostRegion& region : guest.MappedRegions()) {
        // The boot is over: the foundation's poisoning (sanitized build) need not guard it.
        guest.AllowAccess(region.base, region.size);
        const auto bytes = std::as_bytes(guest.Bytes(region.base, region.size));
        const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
        boot.ram.insert(boot.ram.end(), first, first + bytes.size());
    }
    return boot;
}

// Both boots ran on one guest, so their addresses are the same and compare as they are.
void ExpectSameBoot(const Boot& reset, const Boot& built) {
    const BootRecord& a = reset.record;
    const BootRecord& b = built.record;
    EXPECT_EQ(reset.digest, built.digest);
    EXPECT_TRUE(reset.ram == built.ram) << "the guest's RAM differs when the boot ended";
    EXPECT_EQ(a.accesses, b.accesses);
    EXPECT_EQ(a.virtualTimeNs, b.virtualTimeNs);
    EXPECT_EQ(a.entryStatus, b.entryStatus);
    EXPECT_EQ(a.mainSequenceStatus, b.mainSequenceStatus);
    EXPECT_EQ(a.bootMode, b.bootMode);
    EXPECT_EQ(a.reset.has_value(), b.reset.has_value());
    EXPECT_EQ(a.defects, b.defects);
    EXPECT_EQ(a.postCodes, b.postCodes);
    EXPECT_EQ(a.postCodeTimesNs, b.postCodeTimesNs);
    EXPECT_EQ(a.poolBase, b.poolBase);
    ASSERT_EQ(a.ppis.size(), b.ppis.size());
    for (size_t i = 0; i < a.ppis.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "PPI " << i);
        EXPECT_EQ(std::memcmp(&a.ppis[i].guid, &b.ppis[i].guid, sizeof(Guid)), 0);
        EXPECT_EQ(std::tie(a.ppis[i].installedByModule, a.ppis[i].descriptor, a.ppis[i].interface),
                  std::tie(b.ppis[i].installedByModule, b.ppis[i].descriptor, b.ppis[i].interface));
    }
    ASSERT_EQ(a.ppiData.size(), b.ppiData.size());
    for (size_t i = 0; i < a.ppiData.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "policy record " << i);
        EXPECT_EQ(a.ppiData[i].data, b.ppiData[i].data);
    }
    ASSERT_EQ(a.hobs.size(), b.hobs.size());
    for (size_t i = 0; i < a.hobs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "HOB " << i);
        EXPECT_EQ(std::tie(a.hobs[i].address, a.hobs[i].type, a.hobs[i].length, a.hobs[i].data),
                  std::tie(b.hobs[i].address, b.hobs[i].type, b.hobs[i].length, b.hobs[i].data));
    }
    ASSERT_EQ(a.waits.size(), b.waits.size());
    for (size_t i = 0; i < a.waits.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "wait " << i);
        EXPECT_EQ(std::tie(a.waits[i].function, a.waits[i].attempts, a.waits[i].startNs,
                           a.waits[i].virtualNs, a.waits[i].outcome),
                  std::tie(b.waits[i].function, b.waits[i].attempts, b.waits[i].startNs,
                           b.waits[i].virtualNs, b.waits[i].outcome));
    }
}

// Each scenario boots on the reset board right after the scenario before it did (the default
// scenario after the last one), then on a new board on the same guest, restarted.
TEST(ResetBoard, EveryScenarioBootsAsOnANewBoard) {
    const std::vector<Scenario> scenarios = ExampleScenarios();
    ReusableBoard reusable;
    static_cast<void>(reusable.Boot(scenarios.back()));
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const Boot reset = Snapshot(reusable.Boot(scenario), reusable.board(), reusable.guest());
        reusable.guest().Restart();
        Board built(scenario);
        ExpectSameBoot(reset, Snapshot(built.Boot(reusable.guest()), built, reusable.guest()));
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
