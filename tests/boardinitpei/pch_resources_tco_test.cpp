// The PCH's fixed resources with their faults, the TCO time-out HOB and the one run of the TCO
// timer at entry.
#include "PoweredBoard.h"
#include "core/HobHelpers.h"
#include "devices/BoardModels.h"
#include "pch/PchInit.h"
#include "pch/PchResources.h"
#include "pch/TcoTimer.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

// Adds each comparison as 0 or 1. The kind of access is not looked at, so a port write counts like
// a memory write, while reads stay free: a refused operation may read registers to find its fault.
size_t WritesOf(const std::vector<TraceRecord>& accesses) {
    size_t writes = 0;
    for (const TraceRecord& r : accesses) {
        writes += r.dir == AccessDir::Write;
    }
    return writes;
}

// One fault and the status it gives each of the three operations. The fault is a plain function
// pointer, so a row's lambda can have no captures.
struct ResourceCase {
    const char* name;
    void (*fault)(vboard::Scenario&);
    StatusCode acpi;
    StatusCode pwrm;
    StatusCode tco;
};

// The rows show which device an operation depends on: a locked DMI stops all three, a missing PMC
// stops ACPI and PWRM but not TCO, and a missing SMBus function stops TCO alone. A TCO block that
// is already locked is told apart by STATUS_DEVICE_ERROR instead of STATUS_UNSUPPORTED.
const ResourceCase RESOURCE_CASES[] = {
    {"Healthy", [](vboard::Scenario&) {}, STATUS_SUCCESS, STATUS_SUCCESS, STATUS_SUCCESS},
    {"DmiLocked", [](vboard::Scenario& s) { s.pch.dmiLocked = true; }, STATUS_UNSUPPORTED,
     STATUS_UNSUPPORTED, STATUS_UNSUPPORTED},
    {"PmcAbsent", [](vboard::Scenario& s) { s.pmcPresent = false; }, STATUS_UNSUPPORTED,
     STATUS_UNSUPPORTED, STATUS_SUCCESS},
    {"SmbusAbsent", [](vboard::Scenario& s) { s.smbusFunctionPresent = false; }, STATUS_SUCCESS,
     STATUS_SUCCESS, STATUS_UNSUPPORTED},
    {"TcoLocked", [](vboard::Scenario& s) { s.pch.tcoLocked = true; }, STATUS_SUCCESS,
     STATUS_SUCCESS, STATUS_DEVICE_ERROR},
};

TEST(PchResources, EachOperationReportsItsFaultAndWritesNothing) {
    using Operation = StatusCode (*)();
    for (const ResourceCase& c : RESOURCE_CASES) {
        SCOPED_TRACE(c.name);
        vboard::Scenario scenario = vboard::DefaultScenario();
        c.fault(scenario);
        // The fault has to be in the scenario before the board is built from it. Each row needs a
        // fresh board as well, because a successful SetTcoBase locks the block and would make the
        // next row's call fail.
        PoweredBoard powered(scenario);
        // The first element spells out the pair type so that the list's element type can be
        // deduced; the two bare brace pairs after it rely on that.
        for (const auto& [operation, expected] :
             {std::pair<Operation, StatusCode>{SetAcpiBase, c.acpi},
              {SetPwrmBase, c.pwrm},
              {SetTcoBase, c.tco}}) {
            // Taken anew for each operation, so the writes of an earlier, successful one on the
            // same board are not charged to this one.
            const uint64_t start = powered.AccessCount();
            EXPECT_EQ(operation(), expected);
            // Only a failing operation has to be free of writes; a successful one must write to
            // place its block.
            if (StatusIsError(expected)) {
                EXPECT_EQ(WritesOf(powered.AccessesFrom(start)), 0u);
            }
        }
    }
}

TEST(SetTcoBase, PlacesTheBlockOnceAndLocksIt) {
    PoweredBoard powered;
    EXPECT_EQ(SetTcoBase(), STATUS_SUCCESS);
    EXPECT_EQ(powered.board.models().smbus().TcoBase(), 0x400);
    EXPECT_TRUE(powered.board.models().smbus().TcoLocked());
    // Counting starts after the first call, whose writes are expected. The second call meets the
    // lock that the first one set and must give up before it writes.
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(SetTcoBase(), STATUS_DEVICE_ERROR);
    EXPECT_EQ(WritesOf(powered.AccessesFrom(start)), 0u);
}

TEST(GetPwrmBase, TheProgrammedBase) {
    PoweredBoard powered;
    uint32_t base = 0;
    // The null pointer is refused even though no base has been set by this test yet, so the
    // argument error does not depend on the hardware state.
    EXPECT_EQ(GetPwrmBase(nullptr), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(SetPwrmBase(), STATUS_SUCCESS);
    EXPECT_EQ(GetPwrmBase(&base), STATUS_SUCCESS);
    EXPECT_EQ(base, 0xFE000000u);
}

TEST(GetPwrmBase, AnAbsentPmcLeavesTheValue) {
    vboard::Scenario absent = vboard::DefaultScenario();
    absent.pmcPresent = false;
    PoweredBoard powered(absent);
    // A recognizable nonzero value: if the failing call stored 0 or a raw register value, the last
    // check would catch it.
    uint32_t base = 0x12345678;
    EXPECT_EQ(GetPwrmBase(&base), STATUS_UNSUPPORTED);
    EXPECT_EQ(base, 0x12345678u);
}

// A DMI locked before the module ran keeps SetPwrmBase from placing the block; where nothing
// earlier placed it either, register 0x48 holds 0, which is no base.
TEST(GetPwrmBase, AnUnassignedBaseIsNoBase) {
    vboard::Scenario locked = vboard::DefaultScenario();
    locked.pch.dmiLocked = true;
    PoweredBoard powered(locked);
    // Written into the model after power-on and before the calls. The register is nonzero here, so
    // a plain comparison with 0 would take it for a base; the expected STATUS_UNSUPPORTED shows
    // that the low 16 bits do not count.
    powered.board.models().pmc().Set(0x48, 32, 0x0000FFFF); // low bits only: no base
    // This call has to fail for the test to mean anything: if it succeeded it would replace the
    // value planted in the register.
    EXPECT_EQ(SetPwrmBase(), STATUS_UNSUPPORTED);
    uint32_t base = 0x12345678;
    EXPECT_EQ(GetPwrmBase(&base), STATUS_UNSUPPORTED);
    EXPECT_EQ(base, 0x12345678u);
}

// The last field is what the caller's variable holds after the call. For a failing row that is the
// 0xEEEE it started with, not a base read from hardware.
struct AcpiBaseCase {
    const char* name;
    bool pmcPresent;
    uint16_t registerValue;
    StatusCode status;
    uint16_t base;
};

// Flag bits are dropped from the result: 0x1801 gives 0x1800 and 0x2003 gives 0x2000. With 0x0003
// nothing is left after that, so there is no base. The hidden PMC's row holds 0 in the register
// and still expects 0x1800, so that answer cannot come from the register.
const AcpiBaseCase ACPI_BASE_CASES[] = {
    {"Programmed", true, 0x1801, STATUS_SUCCESS, 0x1800},
    {"ElsewhereWithFlagBits", true, 0x2003, STATUS_SUCCESS, 0x2000},
    {"Unassigned", true, 0x0003, STATUS_UNSUPPORTED, 0xEEEE},
    // A PMC hidden from configuration space still decodes the block where it was placed.
    {"PmcHidden", false, 0, STATUS_SUCCESS, 0x1800},
};

TEST(GetAcpiBase, TheProgrammedBaseOrNone) {
    for (const AcpiBaseCase& c : ACPI_BASE_CASES) {
        SCOPED_TRACE(c.name);
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.pmcPresent = c.pmcPresent;
        PoweredBoard powered(scenario);
        // Setting the register directly keeps these cases independent of SetAcpiBase and allows
        // values it would not program.
        powered.board.models().pmc().Set(0x40, 16, c.registerValue);
        EXPECT_EQ(GetAcpiBase(nullptr), STATUS_INVALID_PARAMETER);
        uint16_t base = 0xEEEE;
        EXPECT_EQ(GetAcpiBase(&base), c.status);
        EXPECT_EQ(base, c.base);
    }
}

// Returns the first data byte of the time-out HOB. A missing HOB gives an empty optional, which
// equals neither 0 nor 1, so the caller's comparison fails without a null pointer being read.
std::optional<uint8_t> SecondTimeoutStatus() {
    const HobHeader* hob = GetFirstGuidHob(&TCO_TIMEOUT_HOB_GUID);
    if (hob == nullptr) {
        return std::nullopt;
    }
    // 28 bytes asked for; the foundation rounds HOB lengths up to a multiple of 8.
    EXPECT_EQ(hob->HobLength, 32u);
    // The data starts right behind the GUID HOB's header, which takes 24 of the 28 bytes and
    // leaves 4 for the data.
    return reinterpret_cast<const uint8_t*>(hob)[sizeof(HobGuidType)];
}

TEST(PchEntryInit, SecondTimeoutStatusIsTheBitFoundAtEntry) {
    for (const bool secondTimeout : {false, true}) {
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.pch.tcoSecondTimeout = secondTimeout;
        PoweredBoard powered(scenario);
        // The bit must stand in the model before PchEntryInit runs, since the entry code reads it
        // and then clears it.
        powered.board.models().SetPowerOnState({.tcoSecondTimeout = secondTimeout});
        PchEntryInit();
        EXPECT_EQ(SecondTimeoutStatus(), secondTimeout ? 1 : 0);
        // Together with the recorded byte this fixes the order: a bit cleared before it was read
        // would leave 0 in the HOB in the second round.
        EXPECT_EQ(powered.board.models().tco().Registers().Get(0x06, 16) & 0x2, 0u)
            << "cleared after it was recorded";
    }
}

// What one timer run did: its register accesses, and the time it took on the board's clock in
// nanoseconds.
struct TcoRun {
    std::vector<TraceRecord> accesses;
    uint64_t elapsedNs = 0;
};

// Both starting points are taken right before the call, so setup done by the test, such as
// SetTcoBase, stays out of the result. Time comes from the board's clock, not the host's, which is
// what makes narrow bounds on it usable.
TcoRun RunTimer(PoweredBoard& powered) {
    const uint64_t start = powered.AccessCount();
    const uint64_t before = powered.board.clock().Now();
    RunTcoTimerOnce();
    return {powered.AccessesFrom(start), powered.board.clock().Now() - before};
}

// Matches port accesses by exact address and direction; width and value are ignored, and a memory
// access to the same number does not count.
size_t Count(const std::vector<TraceRecord>& accesses, AccessDir dir, uint32_t port) {
    size_t count = 0;
    for (const TraceRecord& r : accesses) {
        count += r.kind == AccessKind::Io && r.dir == dir && r.address == port;
    }
    return count;
}

TEST(RunTcoTimerOnce, WithoutATcoEventTouchesNoTcoRegister) {
    PoweredBoard powered;
    (void)SetTcoBase(); // only places the TCO block; its status is not under test
    const TcoRun run = RunTimer(powered);
    // Asserted rather than expected because the next line indexes the vector. One access in total
    // means the function looked at the SMI status and left.
    ASSERT_EQ(run.accesses.size(), 1u);
    EXPECT_EQ(run.accesses[0].address, ACPI_SMI_STATUS);
}

TEST(RunTcoTimerOnce, LetsTheTimerRunOutOnceAndAcknowledgesIt) {
    PoweredBoard powered;
    powered.board.models().SetPowerOnState({.tcoSmiStatus = true});
    (void)SetTcoBase(); // only places the TCO block; its status is not under test
    const TcoRun run = RunTimer(powered);
    // Two periods of 0.6 s, polled every 10 ms.
    EXPECT_GE(run.elapsedNs, 1'200'000'000ull);
    // The 30 ms above two periods leave room for about three polls, so a third period of 0.6 s
    // would fail the test.
    EXPECT_LT(run.elapsedNs, 1'230'000'000ull);
    // The timer runs through two periods, yet the status is written just once, for the
    // acknowledgement.
    EXPECT_EQ(Count(run.accesses, AccessDir::Write, TCO1_STATUS), 1u);
    vboard::TcoIo& tco = powered.board.models().tco();
    EXPECT_EQ(tco.Registers().Get(0x04, 16) & 0x8, 0u) << "time-out acknowledged";
    EXPECT_FALSE(tco.Running());
}

TEST(RunTcoTimerOnce, ATimerThatNeverRunsOutIsGivenUpOnAfter150Polls) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.pch.tcoTimerStuck = true;
    PoweredBoard powered(scenario);
    powered.board.models().SetPowerOnState({.tcoSmiStatus = true});
    (void)SetTcoBase(); // only places the TCO block; its status is not under test
    const TcoRun run = RunTimer(powered);
    // 150 waits of 10 ms make the 1.5 s checked below. The status is read once more than it is
    // waited for, hence 151.
    EXPECT_EQ(Count(run.accesses, AccessDir::Read, TCO1_STATUS), 151u);
    // Nothing ran out, so there is nothing to acknowledge.
    EXPECT_EQ(Count(run.accesses, AccessDir::Write, TCO1_STATUS), 0u);
    EXPECT_GE(run.elapsedNs, 1'500'000'000ull);
    EXPECT_LT(run.elapsedNs, 1'530'000'000ull);
    // The timer has to be stopped on this path too, not just after a normal time-out.
    EXPECT_FALSE(powered.board.models().tco().Running());
}

} // namespace
