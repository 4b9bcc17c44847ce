// PCH identification from the LPC ids, and the ME functions' PSF registers and idle handling.
#include "PoweredBoard.h"
#include "core/HwAccess.h"
#include "devices/BoardModels.h"
#include "devices/PchIdentity.h"
#include "pch/MeDevices.h"
#include "pch/PchIdentification.h"

#include <gtest/gtest.h>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

// Checks PCH identification and the ME function handling against a simulated board. The tests
// describe the hardware in a Scenario, build a PoweredBoard from it, call the functions under test
// and judge them by the recorded accesses and the state of the board's models. AccessCount serves
// as a mark and AccessesFrom(mark) returns what followed, so set-up writes such as the BAR
// placement have to come before the mark. The scenario has to be complete before the board is
// built from it.
vboard::Scenario WithPch(uint16_t deviceId, uint8_t revisionId = 0x10) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.lpcDeviceId = deviceId;
    scenario.lpcRevisionId = revisionId;
    return scenario;
}

struct IdentityCase {
    uint16_t deviceId;
    uint8_t revisionId;
    uint32_t series;
    uint32_t stepping;
    uint32_t family;
    uint8_t rootPorts;
    uint8_t sataPorts;
    uint8_t usb3Ports;
};

// An id and its revision are judged separately: 0xA14B keeps series 1 and its port counts although
// its stepping is 39. An id outside both families, 0x1234, ends at series 3, stepping 39, family 2
// and no ports, and so does 0xA14C.
constexpr IdentityCase IDENTITY_CASES[] = {
    {0xA143, 0x31, 1, 4, 1, 20, 8, 10},  {0xA140, 0x10, 1, 1, 1, 20, 8, 10},
    {0xA151, 0x30, 1, 3, 1, 20, 8, 10},  {0xA14C, 0x31, 3, 39, 2, 0, 0, 0},
    {0xA14B, 0x11, 1, 39, 1, 20, 8, 10}, {0x9D48, 0x21, 2, 38, 1, 12, 3, 6},
    {0x9D40, 0x10, 2, 35, 1, 12, 3, 6},  {0x9D44, 0x10, 3, 39, 2, 0, 0, 0},
    {0x9D46, 0x31, 2, 39, 1, 12, 3, 6},  {0x1234, 0x10, 3, 39, 2, 0, 0, 0},
};

TEST(PchIdentification, SeriesSteppingFamilyAndPortCounts) {
    for (const IdentityCase& c : IDENTITY_CASES) {
        // The revision is widened to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << std::hex << c.deviceId << " rev " << int{c.revisionId});
        PoweredBoard powered(WithPch(c.deviceId, c.revisionId));
        EXPECT_EQ(GetPchSeries(), c.series);
        EXPECT_EQ(GetPchStepping(), c.stepping);
        EXPECT_EQ(GetPchFamily(), c.family);
        EXPECT_EQ(GetPchRootPortCount(), c.rootPorts);
        EXPECT_EQ(GetPchSataPortCount(), c.sataPorts);
        EXPECT_EQ(GetPchUsb3PortCount(), c.usb3Ports);
    }
}

// Compares against the board model's own IdentifyPch instead of literals, so the sweep also covers
// ids that the table above lacks: 33 low bytes in two families, 66 boards.
TEST(PchIdentification, AgreesWithTheBoardAcrossBothFamilies) {
    for (const uint16_t family : {0x9D00, 0xA100}) {
        for (uint16_t low = 0x38; low <= 0x58; ++low) {
            // Both family values have a zero low byte, so the OR joins the halves: 0x9D00 | 0x48
            // is 0x9D48.
            const auto id = static_cast<uint16_t>(family | low);
            PoweredBoard powered(WithPch(id, 0x21));
            EXPECT_EQ(GetPchSeries(), vboard::IdentifyPch(id, 0x21).series) << std::hex << id;
            EXPECT_EQ(GetPchStepping(), vboard::IdentifyPch(id, 0x21).stepping) << std::hex << id;
        }
    }
}

// Two calls in a row must cost one read apiece. A value cached by the first call would leave the
// second with no access.
TEST(PchIdentification, ReadsTheIdentityOnEveryCall) {
    PoweredBoard powered;
    for (int call = 0; call < 2; ++call) {
        const uint64_t start = powered.AccessCount();
        GetPchSeries();
        const auto accesses = powered.AccessesFrom(start);
        // Must stop the test on failure, because the next line indexes the first element.
        ASSERT_EQ(accesses.size(), 1u);
        EXPECT_EQ(accesses[0].address, 0xE00F8002u);
    }
}

struct PsfCase {
    uint16_t deviceId;
    uint8_t function;
    uint32_t offset;
};

// The last row shows that a series 3 id uses the same register for function 4 as series 1 does,
// 0x31C.
constexpr PsfCase PSF_CASES[] = {
    {0x9D48, 0, 0xA1C}, {0x9D48, 1, 0x81C}, {0x9D48, 2, 0xC1C}, {0x9D48, 3, 0xB1C},
    {0x9D48, 4, 0x71C}, {0xA143, 0, 0x61C}, {0xA143, 1, 0x41C}, {0xA143, 2, 0x81C},
    {0xA143, 3, 0x71C}, {0xA143, 4, 0x31C}, {0xA14C, 4, 0x31C},
};

TEST(SetMeDeviceFunction, HidingSetsBit8OfThePsfRegisterOfTheSeries) {
    for (const PsfCase& c : PSF_CASES) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.deviceId << " function " << int{c.function});
        PoweredBoard powered(WithPch(c.deviceId));
        SetMeDeviceFunction(c.function, 0);
        size_t psfWrites = 0;
        // Reading the trace from 0 is enough here, since a board that has just been powered has no
        // accesses yet.
        for (const TraceRecord& r : powered.AccessesFrom(0)) {
            // Selects the PSF block by its upper 16 bits: 0xFDBA0A1C >> 16 is 0xFDBA.
            if (r.dir == AccessDir::Write && (r.address >> 16) == 0xFDBA) {
                ++psfWrites;
                EXPECT_EQ(r.address, 0xFDBA0000u + c.offset);
                EXPECT_EQ(r.value & 0x100, 0x100u);
            }
        }
        // Without this count the checks inside the loop would pass on a trace that holds no PSF
        // write at all.
        EXPECT_EQ(psfWrites, 1u);
        EXPECT_TRUE(powered.board.models().me().Hidden(c.function));
        SetMeDeviceFunction(c.function, 1);
        EXPECT_FALSE(powered.board.models().me().Hidden(c.function));
    }
}

// Every access has to be either the LPC id read, needed to pick the series, or a sideband access.
// An access to the function's configuration space or BAR would fail the test.
TEST(SetMeDeviceFunction, ShowingFunction2Or3TouchesOnlyThePsf) {
    for (const uint8_t function : {2, 3}) {
        PoweredBoard powered;
        const uint64_t start = powered.AccessCount();
        SetMeDeviceFunction(function, 1);
        for (const TraceRecord& r : powered.AccessesFrom(start)) {
            const bool lpcId = r.address == 0xE00F8002;
            const bool sideband = (r.address >> 24) == 0xFD;
            EXPECT_TRUE(lpcId || sideband) << std::hex << r.address;
        }
    }
    // A fresh board, so that the count starts at zero. A function number out of range has to
    // return before even the LPC id is read.
    PoweredBoard powered;
    EXPECT_EQ(powered.AccessCount(), 0u);
    SetMeDeviceFunction(5, 0);
    EXPECT_EQ(powered.AccessCount(), 0u) << "function 5 does not exist";
}

// In this configuration space 0x04 is the command register, and 0x10 and 0x14 are the low and high
// halves of the BAR.
constexpr uint32_t HECI0_CONFIG = 0xE00B0000;
constexpr uint32_t HECI_BAR = 0xFED1A000;

// What the entry point does before anything else: a BAR and memory decoding.
void PlaceHeci0Bar() {
    MmioWrite32(HECI0_CONFIG + 0x10, HECI_BAR | 1);
    // 6 is memory space (bit 1) plus bus mastering (bit 2). Decoding is turned on after the BAR
    // has its address.
    MmioWrite32(HECI0_CONFIG + 0x04, 6);
}

size_t IdleRegisterReads(const std::vector<TraceRecord>& accesses) {
    size_t reads = 0;
    for (const TraceRecord& r : accesses) {
        // The comparison yields 0 or 1, so each matching read adds one to the sum.
        reads += r.dir == AccessDir::Read && r.address == HECI_BAR + 0x800;
    }
    return reads;
}

TEST(HeciClearIdleBit, WaitsForTheBusyBitBeforeAndAfterClearingTheRequest) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.me.busyReads = 3;
    PoweredBoard powered(scenario);
    PlaceHeci0Bar();
    const uint64_t start = powered.AccessCount();
    HeciClearIdleBit(0);
    const auto accesses = powered.AccessesFrom(start);
    EXPECT_EQ(IdleRegisterReads(accesses), 8u); // 3 busy, 1 idle; after the write the same
    // The read count alone would not show that the request bit was really cleared between the two
    // waits.
    EXPECT_FALSE(powered.board.models().heci(0).Registers().IdleRequested());
    EXPECT_EQ(accesses.back().address, HECI0_CONFIG + 0x04) << "command restored last";
    EXPECT_EQ(accesses.back().value, 6u);
}

// The expected command writes are derived from memoryEnabledFirst, not worked out from command, so
// the two fields must agree in each row.
struct ClearIdleCase {
    const char* what;
    uint8_t command;         // the function's command register before the call
    bool idleRequested;      // the request bit before the call
    bool memoryEnabledFirst; // the call turns on memory space and bus mastering itself
};

TEST(HeciClearIdleBit, ReachesTheBarWithMemoryDecodingAndRestoresTheCommand) {
    const ClearIdleCase cases[] = {
        {"memory on, idle requested", 6, true, false},
        {"memory off", 0, true, true},
        {"bus master only", 4, true, true},
        {"already awake", 6, false, false},
    };
    for (const ClearIdleCase& c : cases) {
        SCOPED_TRACE(c.what);
        PoweredBoard powered;
        PlaceHeci0Bar();
        // The "already awake" case needs an extra call to clear the request. It runs before the
        // mark, so its accesses are not judged.
        if (!c.idleRequested) {
            HeciClearIdleBit(0);
            ASSERT_FALSE(powered.board.models().heci(0).Registers().IdleRequested());
        }
        // Comes after the preparing call, which needs memory decoding on and puts back the 6 it
        // found.
        MmioWrite8(HECI0_CONFIG + 0x04, c.command);
        const uint64_t start = powered.AccessCount();
        HeciClearIdleBit(0);
        const auto accesses = powered.AccessesFrom(start);
        EXPECT_FALSE(powered.board.models().heci(0).Registers().IdleRequested());

        std::vector<uint64_t> commandWrites;
        size_t idleWrites = 0;
        bool barBeforeMemory = false;
        for (const TraceRecord& r : accesses) {
            if (r.dir == AccessDir::Write && r.address == HECI0_CONFIG + 0x04) {
                commandWrites.push_back(r.value);
            }
            if (r.address == HECI_BAR + 0x800) {
                idleWrites += r.dir == AccessDir::Write;
                // An access to the idle register while no command write has been seen yet means
                // that the BAR was used with decoding still off.
                barBeforeMemory |= c.memoryEnabledFirst && commandWrites.empty();
            }
        }
        EXPECT_FALSE(barBeforeMemory) << "the BAR decodes only with memory space on";
        // For command 4 the writes are 4 | 6 = 6 and then 4. For command 6 a single 6 is expected,
        // so the restoring write happens even when nothing was changed.
        const std::vector<uint64_t> expected =
            c.memoryEnabledFirst ? std::vector<uint64_t>{c.command | 6u, c.command}
                                 : std::vector<uint64_t>{c.command};
        EXPECT_EQ(commandWrites, expected) << "enabled if needed, then restored last";
        EXPECT_EQ(accesses.back().address, HECI0_CONFIG + 0x04);
        // A function that is already awake is polled but its idle register is not written.
        EXPECT_EQ(idleWrites, c.idleRequested ? 1u : 0u);
    }
}

// A 32-bit processor cannot reach a BAR placed above 4 GiB; the low half alone is not the BAR.
TEST(HeciClearIdleBit, ABarAboveFourGibIsNotReached) {
    PoweredBoard powered;
    PlaceHeci0Bar();
    // With the high half at 1 the BAR becomes 0x1FED1A000, while its low half still looks like a
    // usable address.
    MmioWrite32(HECI0_CONFIG + 0x14, 1);
    const uint64_t start = powered.AccessCount();
    HeciClearIdleBit(0);
    const auto accesses = powered.AccessesFrom(start);
    EXPECT_EQ(IdleRegisterReads(accesses), 0u);
    for (const TraceRecord& r : accesses) {
        // Dropping the low 12 bits catches an access anywhere in the 4 KiB page, writes included,
        // where the count above sees reads of one register.
        EXPECT_NE(r.address & 0xFFFFF000, HECI_BAR) << std::hex << r.address;
    }
    EXPECT_TRUE(powered.board.models().heci(0).Registers().IdleRequested());
}

TEST(HeciClearIdleBit, ABusyBitThatNeverClearsCostsTwoBoundedWaits) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.me.busyReads = vboard::HECI_BUSY_FOREVER;
    PoweredBoard powered(scenario);
    PlaceHeci0Bar();
    // Ten thousand stalls outgrow the kept trace; the sink sees every access.
    size_t idleReads = 0;
    powered.board.trace().SetSink([&](const TraceRecord& r) {
        idleReads += r.dir == AccessDir::Read && r.address == HECI_BAR + 0x800;
    });
    const uint64_t before = powered.board.clock().Now();
    HeciClearIdleBit(0);
    // The sink captures a local by reference, so it is detached before any later access could
    // reach it.
    powered.board.trace().SetSink(nullptr);
    // Per wait there is one first read plus ME_BUSY_POLL_LIMIT repeats, and there are two waits.
    EXPECT_EQ(idleReads, 2 * (1 + ME_BUSY_POLL_LIMIT));
    // A wait that runs out does not end the call: the request is still cleared.
    EXPECT_FALSE(powered.board.models().heci(0).Registers().IdleRequested());
    const uint64_t elapsed = powered.board.clock().Now() - before;
    EXPECT_GT(elapsed, 10'000'000'000ull); // 2 × 5000 stalls of 1 ms
    // The clock counts nanoseconds, so the stalls alone take 10^10. The upper bound leaves one
    // percent for the accesses themselves.
    EXPECT_LT(elapsed, 10'100'000'000ull);
}

TEST(HeciSetIdleBit, AFunctionKeptAwakeIsHiddenWithoutItsIdleRequest) {
    for (const uint32_t awake : {0u, 1u}) {
        PoweredBoard powered;
        vboard::HeciFunction& heci = powered.board.models().heci(1);
        heci.Set(0xA0, 32, awake);
        // Starts with the request clear, so that a request set by the hiding is visible.
        heci.Registers().Set(0x800, 32, 0);
        MmioWrite32(0xE00B1010, 0xFED1B001);
        const uint64_t start = powered.AccessCount();
        SetMeDeviceFunction(1, 0);
        size_t barWrites = 0;
        for (const TraceRecord& r : powered.AccessesFrom(start)) {
            barWrites += r.dir == AccessDir::Write && r.address == 0xFED1B800;
        }
        EXPECT_EQ(barWrites, awake != 0 ? 0u : 1u);
        EXPECT_EQ(heci.Registers().IdleRequested(), awake == 0);
        // The awake word suppresses the idle request but not the hiding.
        EXPECT_TRUE(powered.board.models().me().Hidden(1));
    }
}

TEST(SetMeDeviceFunction, AnAbsentFunctionStillGetsItsPsfBit) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.me.absent = {0};
    PoweredBoard powered(scenario);
    SetMeDeviceFunction(0, 1);
    size_t barAccesses = 0;
    size_t psfWrites = 0;
    for (const TraceRecord& r : powered.AccessesFrom(0)) {
        barAccesses += r.address >= HECI_BAR && r.address < HECI_BAR + 0x1000;
        // 0xFDBA0000 + 0x61C, the function 0 register listed for 0xA143 above.
        psfWrites += r.dir == AccessDir::Write && r.address == 0xFDBA061C;
    }
    EXPECT_EQ(barAccesses, 0u);
    EXPECT_EQ(psfWrites, 1u);
}

} // namespace
