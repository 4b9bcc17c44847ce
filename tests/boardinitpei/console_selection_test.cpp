// Console selection: the strap cases and their wiring, the ConsoleInfoHob bytes and the PCD
// value, an existing console HOB, the temporary LPC decode, and the strap window's protocol.
#include "PoweredBoard.h"
#include "core/HobHelpers.h"
#include "core/PeiServicesHelpers.h"
#include "devices/BoardModels.h"
#include "identification/ConsoleSelection.h"
#include "identification/StrapWindow.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::Scenario;
using vboard::TraceRecord;

// Drives ConfigureConsole and ReadBoardStrap on a simulated board whose controller reports a
// chosen strap value. The strap decides the console kind and port, which must show up in the HOB
// and the PCD call, and also which Super I/O and board ports are written. Other tests take the
// access trace from a noted count onward and check the order of register accesses. HOBs and PPIs
// belong to the powered session, so a test that expects a PCD call installs that PPI first.
constexpr uint32_t LPC_CONFIG = 0xE00F8000;

// With ready false the controller still returns the strap, but its ready bit stays clear.
Scenario WithStrap(uint8_t strap, bool ready = true) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.boardController = {strap, ready};
    return scenario;
}

// The 36 published bytes, laid out by hand.
std::vector<uint8_t> ConsoleInfoBytes(uint32_t kind, uint16_t port) {
    // Multi-byte fields are little-endian, and so are the first three GUID fields. The port sits
    // at offsets 20 and 21, so 0x82C0 becomes C0 82. Only the low byte of kind is stored, which is
    // enough for the kinds 0 to 4 used here.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(kind), 0, 0, 0,
                                  // {29206FC2-9EAB-4612-ACA1-1E3D098FB1B3}
                                  0xC2, 0x6F, 0x20, 0x29, 0xAB, 0x9E, 0x12, 0x46, 0xAC, 0xA1, 0x1E,
                                  0x3D, 0x09, 0x8F, 0xB1, 0xB3, static_cast<uint8_t>(port),
                                  static_cast<uint8_t>(port >> 8), 0x58, 0x22, 0x01, 0x00, 0x00,
                                  0x00, 0x03, 0x00, 0x3F, 0x71, 0x03, 0x00, 0x3F, 0x71};
    return bytes;
}

// Every ConsoleInfoHob in the HOB list, in order.
std::vector<std::vector<uint8_t>> ConsoleHobs() {
    std::vector<std::vector<uint8_t>> found;
    void* list = nullptr;
    PeiServices* services = GetPeiServices();
    (*services)->GetHobList(services, &list);
    // Each search resumes at the end of the HOB just found, stepping by its HobLength. Restarting
    // from the same HOB would find it forever.
    for (const HobHeader* hob = FindGuidHob(&CONSOLE_INFO_HOB_GUID, list); hob != nullptr;
         hob = FindGuidHob(&CONSOLE_INFO_HOB_GUID,
                           reinterpret_cast<const uint8_t*>(hob) + hob->HobLength)) {
        // The payload starts right after the GUID HOB header.
        const auto* data = reinterpret_cast<const uint8_t*>(hob) + sizeof(HobGuidType);
        found.emplace_back(data, data + 36);
    }
    return found;
}

// One strap value with the console kind and port it must select. The superIo flag covers both the
// Super I/O setup and the 0xFF written to port 0xA2E, as the two occur together.
struct StrapCase {
    uint8_t strap;
    uint32_t kind;
    uint16_t port;
    bool superIo;
    bool consoleControl; // port 0xA22 bit 2
};

// Bits 7 and 6 of the strap do not matter: 0x40 and 0x80 behave like 0x00, and 0xCB like 0x0B. The
// values 0x05 and 0x3F share the result kind 3 with port 0x8888. Strap 0x02 is also kind 3 but has
// its own port, and it sets the console control bit without any Super I/O setup.
const StrapCase STRAP_CASES[] = {
    {0x00, 4, 0x82C0, true, true},   {0x40, 4, 0x82C0, true, true},
    {0x80, 4, 0x82C0, true, true},   {0x01, 1, 0x802E, false, false},
    {0x02, 3, 0x82BF, false, true},  {0x03, 0, 0x802F, false, false},
    {0x0B, 2, 0x8115, false, false}, {0xCB, 2, 0x8115, false, false},
    {0x05, 3, 0x8888, false, false}, {0x3F, 3, 0x8888, false, false},
};

class ConsoleStrap : public testing::TestWithParam<StrapCase> {};

// The suffix is the strap in decimal, so 0xCB runs as strap203. GoogleTest needs unique names, so
// a strap value may appear only once in the table.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleStrap, testing::ValuesIn(STRAP_CASES), [](const auto& info) {
    return "strap" + std::to_string(info.param.strap);
});

TEST_P(ConsoleStrap, PublishesTheCaseAndSetsPcdToken6) {
    const StrapCase& c = GetParam();
    PoweredBoard powered(WithStrap(c.strap));
    powered.session->InstallPcdPpi();
    PlatformInfo record;
    // The 0xEE fill tells fields that ConfigureConsole writes, even with 0, from those it leaves
    // alone.
    std::memset(&record, 0xEE, sizeof(record));
    EXPECT_EQ(ConfigureConsole(&record), STATUS_SUCCESS);

    const auto hobs = ConsoleHobs();
    ASSERT_EQ(hobs.size(), 1u);
    EXPECT_EQ(hobs[0], ConsoleInfoBytes(c.kind, c.port));
    const auto& pcd = powered.session->modules().pcd().Calls();
    ASSERT_EQ(pcd.size(), 1u);
    EXPECT_EQ(pcd[0].token, 6u);
    EXPECT_EQ(pcd[0].value, c.port);

    auto& models = powered.board.models();
    const auto& superIo = models.superIo().Writes();
    if (c.superIo) {
        // Three writes are one device selection and two settings. Register 0x07 of a Super I/O
        // selects the logical device, so it has to come first for 0xF0 and 0xF1 to land in device
        // 7.
        ASSERT_EQ(superIo.size(), 3u);
        EXPECT_EQ(superIo[0].index, 0x07);
        EXPECT_EQ(superIo[0].value, 0x07);
        EXPECT_EQ(models.superIo().Register(0x07, 0xF0), 0x51);
        EXPECT_EQ(models.superIo().Register(0x07, 0xF1), 0x03);
    } else {
        EXPECT_TRUE(superIo.empty());
    }
    EXPECT_EQ(models.boardController().ConsoleConfig(), c.superIo ? 0xFF : 0x00);
    EXPECT_EQ(models.boardController().ConsoleControl(), c.consoleControl ? 0x04 : 0x00);

    EXPECT_EQ(record.Revision, 1);
    EXPECT_EQ(record.PlatformFlavor, 1);
    EXPECT_EQ(record.BoardType, 0);
    EXPECT_EQ(record.BoardIdPending, 0);
    EXPECT_EQ(record.Reserved7, 1);
    EXPECT_EQ(record.BoardId, 0xEEEE) << "board fields pass through";
    EXPECT_EQ(record.BoardRev, 0xEE);
    EXPECT_EQ(record.BoardSku, 0xEE);
    EXPECT_EQ(record.Reserved9, 0xEE);
}

TEST(ConsoleSelection, SuperIoWiringComesInOrderBeforeTheBoardPorts) {
    PoweredBoard powered(WithStrap(0x00));
    const uint64_t start = powered.AccessCount();
    PlatformInfo record{};
    (void)ConfigureConsole(&record); // always succeeds
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const TraceRecord& access : powered.AccessesFrom(start)) {
        // Keeps writes to the Super I/O index and data ports and to ports from 0xA00 up. The strap
        // window's page writes to 0x9FF fall below that limit, and its read of 0xA03 is not a
        // write.
        if (access.kind == AccessKind::Io && access.dir == AccessDir::Write &&
            (access.address == 0x2E || access.address == 0x2F || access.address >= 0xA00)) {
            writes.emplace_back(static_cast<uint16_t>(access.address),
                                static_cast<uint8_t>(access.value));
        }
    }
    // The first six entries are index and data pairs; the last two are the board's own ports.
    // Strap 0x00 is used because it is a case that needs both groups.
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x2E, 0x07}, {0x2F, 0x07}, {0x2E, 0xF0},  {0x2F, 0x51},
        {0x2E, 0xF1}, {0x2F, 0x03}, {0xA2E, 0xFF}, {0xA22, 0x04}};
    EXPECT_EQ(writes, expected);
}

TEST(ConsoleSelection, AnExistingConsoleHobStaysTheOnlyOneAndUnchanged) {
    Scenario scenario = WithStrap(0x0B);
    // A payload of 0x11 bytes cannot be mistaken for what strap 0x0B would publish, so any rewrite
    // of the planted HOB shows up in the comparison.
    const std::vector<uint8_t> earlier(36, 0x11);
    scenario.hobs.push_back({CONSOLE_INFO_HOB_GUID, earlier});
    PoweredBoard powered(scenario);
    powered.session->InstallPcdPpi();
    PlatformInfo record{};
    (void)ConfigureConsole(&record); // always succeeds
    (void)ConfigureConsole(&record); // always succeeds

    const auto hobs = ConsoleHobs();
    ASSERT_EQ(hobs.size(), 1u);
    EXPECT_EQ(hobs[0], earlier);
    // The rest of the step runs all the same.
    EXPECT_EQ(powered.session->modules().pcd().Calls().size(), 2u);
    EXPECT_EQ(record.Reserved7, 1);
}

// Here the HOB that the second call meets is the one the first call built, not one planted by the
// scenario.
TEST(ConsoleSelection, ASecondCallBuildsNoSecondHob) {
    PoweredBoard powered(WithStrap(0x01));
    PlatformInfo record{};
    (void)ConfigureConsole(&record); // always succeeds
    (void)ConfigureConsole(&record); // always succeeds
    const auto hobs = ConsoleHobs();
    ASSERT_EQ(hobs.size(), 1u);
    EXPECT_EQ(hobs[0], ConsoleInfoBytes(1, 0x802E));
}

// A missing PCD PPI only skips the PCD call; it neither fails the step nor holds back the HOB.
TEST(ConsoleSelection, WithoutThePcdPpiTheHobIsStillBuilt) {
    PoweredBoard powered(WithStrap(0x02));
    PlatformInfo record{};
    EXPECT_EQ(ConfigureConsole(&record), STATUS_SUCCESS);
    EXPECT_TRUE(powered.session->modules().pcd().Calls().empty());
    EXPECT_EQ(ConsoleHobs().size(), 1u);
}

TEST(ConsoleSelection, LpcDecodeRegisterEndsAsItWasWithoutATouchOfTheDmiMirror) {
    PoweredBoard powered;
    auto& bus = powered.board.bus();
    // The starting value has bit 27 clear, so opening the decode must change it: 0x370F0010
    // becomes 0x3F0F0010. This write comes before the access count is noted and stays out of the
    // checked trace.
    bus.MemWrite(LPC_CONFIG + 0x80, 32, 0x370F0010);
    const uint64_t start = powered.AccessCount();
    PlatformInfo record{};
    (void)ConfigureConsole(&record); // always succeeds

    std::vector<TraceRecord> lpc;
    for (const TraceRecord& access : powered.AccessesFrom(start)) {
        EXPECT_FALSE(access.kind == AccessKind::Mem && access.dir == AccessDir::Write &&
                     (access.address >> 16) == 0xFDEF)
            << "DMI mirror written";
        // The mask drops the low 8 bits, so an access anywhere in the first 256 bytes of the LPC
        // configuration space counts, not just one to register 0x80.
        if (access.kind == AccessKind::Mem && (access.address & ~0xFFu) == LPC_CONFIG) {
            lpc.push_back(access);
        }
    }
    // One read and two writes: the closing write puts back the value read at the start, with no
    // second read.
    ASSERT_EQ(lpc.size(), 3u);
    EXPECT_EQ(lpc[0].dir, AccessDir::Read);
    EXPECT_EQ(lpc[0].value, 0x370F0010u);
    EXPECT_EQ(lpc[1].dir, AccessDir::Write);
    EXPECT_EQ(lpc[1].value, 0x3F0F0010u) << "I/O enable bit 11 (bit 27) opened";
    EXPECT_EQ(lpc[2].dir, AccessDir::Write);
    EXPECT_EQ(lpc[2].value, 0x370F0010u);
    EXPECT_EQ(bus.MemRead(LPC_CONFIG + 0x80, 32), 0x370F0010u);
}

TEST(ConsoleSelection, ReadsTheTwoHostBridgeRegistersAfterOpeningTheDecode) {
    PoweredBoard powered;
    const uint64_t start = powered.AccessCount();
    PlatformInfo record{};
    (void)ConfigureConsole(&record); // always succeeds
    std::vector<uint32_t> order;
    for (const TraceRecord& access : powered.AccessesFrom(start)) {
        if (access.kind == AccessKind::Mem &&
            (access.address == LPC_CONFIG + 0x80 || access.address == 0xE0000050 ||
             access.address == 0xE0000002)) {
            order.push_back(access.address);
            if (access.address != LPC_CONFIG + 0x80) {
                EXPECT_EQ(access.width, 16);
                EXPECT_EQ(access.dir, AccessDir::Read);
            }
        }
    }
    // The first two entries are the read and write that open the decode, and the last is the write
    // that restores it. Both host bridge reads must fall between them.
    EXPECT_EQ(order, (std::vector<uint32_t>{LPC_CONFIG + 0x80, LPC_CONFIG + 0x80, 0xE0000050,
                                            0xE0000002, LPC_CONFIG + 0x80}));
}

struct IoAccess {
    AccessDir dir;
    uint16_t port;
    uint8_t value;
};

// Drops memory accesses, so that positions in the result match the port protocol alone.
std::vector<IoAccess> IoAccesses(const std::vector<TraceRecord>& records) {
    std::vector<IoAccess> accesses;
    for (const TraceRecord& record : records) {
        if (record.kind == AccessKind::Io) {
            accesses.push_back({record.dir, static_cast<uint16_t>(record.address),
                                static_cast<uint8_t>(record.value)});
        }
    }
    return accesses;
}

bool operator==(const IoAccess& a, const IoAccess& b) {
    return a.dir == b.dir && a.port == b.port && a.value == b.value;
}

TEST(ReadBoardStrap, WaitsForReadySelectsTheStrapPageAndLeavesTheHomePage) {
    // Strap 0x4B has bit 6 set and must come back whole: ReadBoardStrap returns the raw byte, and
    // ignoring the upper bits is left to the console selection.
    PoweredBoard powered(WithStrap(0x4B));
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(ReadBoardStrap(), 0x4B);
        // The wait polls on every call: the module keeps no flag between calls.
        const std::vector<IoAccess> expected = {
            {AccessDir::Write, 0x9FF, 0x00}, {AccessDir::Read, 0x904, 0x04},
            {AccessDir::Write, 0x9FF, 0x0C}, {AccessDir::Read, 0x982, 0x4B},
            {AccessDir::Read, 0xA03, 0x10},  {AccessDir::Write, 0x9FF, 0x00},
        };
        const auto accesses = IoAccesses(powered.AccessesFrom(start));
        ASSERT_EQ(accesses.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(accesses[i] == expected[i]) << "access " << i;
        }
    }
}

TEST(ReadBoardStrap, AControllerNeverReadyIsPolledAThousandTimesAndReadAnyway) {
    PoweredBoard powered(WithStrap(0x02, false));
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(ReadBoardStrap(), 0x02);
    const auto accesses = IoAccesses(powered.AccessesFrom(start));
    // Two accesses per poll, a page write and a status read, plus the four that read the strap and
    // go back to page 0.
    ASSERT_EQ(accesses.size(), 2 * BOARD_CONTROLLER_READY_POLLS + 4);
    for (size_t poll = 0; poll < BOARD_CONTROLLER_READY_POLLS; ++poll) {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // argument.
        EXPECT_TRUE((accesses[2 * poll] == IoAccess{AccessDir::Write, 0x9FF, 0x00}));
        EXPECT_TRUE((accesses[2 * poll + 1] == IoAccess{AccessDir::Read, 0x904, 0x00}));
    }
    // Index 2 * polls is the write selecting the strap page, so the strap read is the one after
    // it.
    EXPECT_TRUE(
        (accesses[2 * BOARD_CONTROLLER_READY_POLLS + 1] == IoAccess{AccessDir::Read, 0x982, 0x02}));
}

} // namespace
