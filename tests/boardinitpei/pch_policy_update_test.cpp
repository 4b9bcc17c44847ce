// UpdatePchPolicy on a powered board: the board tables, the "PciePwrMgmt" variable of every
// size, the LAN presence tests, the serial-I/O mapping, the SATA loop of a board of type 4, the
// clock-request settings, the trace sizes and the external tuning PPI.
#include "PolicyTestSupport.h"
#include "PoweredBoard.h"
#include "pch/PchResources.h"
#include "peers/OtherModules.h"
#include "policy/PchPolicy.h"
#include "policy/PlatformConfigDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// Checks how the policy record is changed by the board it runs on and by the settings. The tests
// build a scenario, power a board and go through Update, which installs the variable service,
// creates the record and applies the settings, returning the record with the update's status. The
// record is then read at fixed byte offsets while its board is still in scope. Whatever the update
// looks at, such as the PWRM base or the external tuning PPI, has to be in place before Update is
// called.
struct Updated {
    PchPolicy* policy = nullptr;
    StatusCode status = 0;
};

// Creates and updates the record with the variable service installed (the entry point has not
// run, so installing it starts no main sequence).
Updated Update(PoweredBoard& powered, const PchSettings& settings = PlatformConfigDefaults.Pch) {
    powered.session->modules().InstallVariablePpi();
    Updated updated;
    // Only EXPECT is possible in a function that returns a value. The null check below therefore
    // guards the update, and status stays 0 if the creation failed.
    EXPECT_EQ(CreatePchPolicy(&updated.policy), STATUS_SUCCESS);
    if (updated.policy != nullptr) {
        updated.status = UpdatePchPolicyFrom(&settings, updated.policy);
    }
    return updated;
}

// The blocks start at 0x18 and take 100 bytes each, so port 3 is at 0x18 + 300 = 0x144.
uint32_t RootPortOptions(const PchPolicy* policy, uint32_t port) {
    return At<uint32_t>(policy, 0x18 + 100 * port);
}

// Bit 0 is the LAN enable, bit 7 tells that a clock request is assigned and bits 8-11 hold its
// number.
uint32_t LanOptions(const PchPolicy* policy) {
    return At<uint32_t>(policy, 0xABC);
}

// Bit 11 and bits 12-15 of each root port's option word: the clock-request line, or none.
std::vector<std::optional<uint8_t>> ClockRequests(const PchPolicy* policy) {
    std::vector<std::optional<uint8_t>> lines;
    // Goes through all 20 blocks on either series; a block left at zero comes out as having no
    // line.
    for (uint32_t port = 0; port < 20; ++port) {
        const uint32_t options = RootPortOptions(policy, port);
        lines.push_back((options & 0x800) != 0
                            ? std::optional<uint8_t>(static_cast<uint8_t>(options >> 12 & 0xF))
                            : std::nullopt);
    }
    return lines;
}

// The pin is byte 4 of a port's 16-byte entry. All 16 entries are returned so that a table row can
// be compared as a whole.
std::vector<uint8_t> Usb2Pins(const PchPolicy* policy) {
    std::vector<uint8_t> pins;
    for (uint32_t port = 0; port < 16; ++port) {
        pins.push_back(At<uint8_t>(policy, 0x8D4 + 16 * port + 4));
    }
    return pins;
}

std::vector<uint8_t> Usb3Pins(const PchPolicy* policy) {
    std::vector<uint8_t> pins;
    for (uint32_t port = 0; port < 10; ++port) {
        pins.push_back(At<uint8_t>(policy, 0x9D4 + 16 * port + 4));
    }
    return pins;
}

constexpr std::nullopt_t NONE = std::nullopt;

// What one board id must give. The vectors are compared whole, so their positions are port numbers
// and their lengths must be 20, 16 and 10.
struct BoardTableCase {
    uint16_t boardId;
    std::vector<std::optional<uint8_t>> clockRequests; // root ports 0-19
    std::optional<uint8_t> lanClockRequest;
    std::vector<uint8_t> usb2Pins;
    std::vector<uint8_t> usb3Pins;
};

// The pins as CreatePchPolicy leaves them, which is what a board without a pin row must still
// have. These constants stand above the table because it copies them while the program starts.
const std::vector<uint8_t> DEFAULT_USB2_PINS = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 0, 0};
const std::vector<uint8_t> DEFAULT_USB3_PINS = {0, 0, 1, 1, 2, 2, 0, 0, 0, 0};
// The parentheses matter: with braces this would be a list of two elements, 20 and none.
const std::vector<std::optional<uint8_t>> NO_CLOCK_REQUESTS(20, NONE);

const BoardTableCase BOARD_TABLE_CASES[] = {
    {0x42,
     {NONE, NONE, NONE, 1,    2,    3,    4, 5,    6,    NONE,
      NONE, NONE, NONE, NONE, NONE, NONE, 7, NONE, NONE, NONE},
     2,
     {2, 5, 4, 4, 1, 1, 8, 0, 5, 2, 8, 6, 3, 6, 0, 0},
     {8, 1, 1, 0, 0, 8, 2, 2, 3, 8}},
    {0x44,
     {NONE, NONE, NONE, NONE, NONE, 1,    2, 3,    4,    NONE,
      NONE, NONE, NONE, 5,    NONE, NONE, 7, NONE, NONE, NONE},
     9,
     {5, 3, 8, 8, 8, 0, 0, 2, 2, 1, 1, 8, 4, 4, 0, 0},
     {5, 8, 3, 8, 1, 0, 0, 2, 2, 1}},
    // Over-current pins of the USB 3.0 ports 6-9 are kept on this board.
    {0x04,
     {2,    NONE, NONE, NONE, 3,    1,    NONE, NONE, 5,    4,
      NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE},
     3,
     {0, 2, 8, 8, 2, 8, 8, 8, 1, 8, 8, 8, 8, 8, 0, 0},
     {0, 8, 8, 1, 8, 8, 0, 0, 0, 0}},
    // A board with clock requests and no pin row, and one with neither.
    {0x0A,
     {NONE, NONE, 5,    2,    3,    4,    0,    NONE, 1,    NONE,
      NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE},
     2,
     DEFAULT_USB2_PINS,
     DEFAULT_USB3_PINS},
    {0x54, NO_CLOCK_REQUESTS, NONE, DEFAULT_USB2_PINS, DEFAULT_USB3_PINS},
    {0x58, NO_CLOCK_REQUESTS, NONE, DEFAULT_USB2_PINS, DEFAULT_USB3_PINS},
};

TEST(UpdatePchPolicy, BoardTablesGiveClockRequestsAndOverCurrentPins) {
    for (const BoardTableCase& c : BOARD_TABLE_CASES) {
        SCOPED_TRACE(c.boardId);
        PoweredBoard powered(WithBoard({.boardId = c.boardId}));
        const Updated updated = Update(powered);
        ASSERT_NE(updated.policy, nullptr);
        EXPECT_EQ(ClockRequests(updated.policy), c.clockRequests);
        const uint32_t lan = LanOptions(updated.policy);
        EXPECT_EQ((lan & 0x80) != 0, c.lanClockRequest.has_value());
        // Without a request the number bits have to be zero as well.
        EXPECT_EQ(lan >> 8 & 0xF, c.lanClockRequest.value_or(0));
        EXPECT_EQ(Usb2Pins(updated.policy), c.usb2Pins);
        EXPECT_EQ(Usb3Pins(updated.policy), c.usb3Pins);
    }
}

TEST(UpdatePchPolicy, Board0x44GivesRootPort8Bit31AndItsExtraWord) {
    // Three ids get the extra handling; 0x42 is the counter-example that must keep zero in both
    // places.
    for (const uint16_t boardId : {0x44, 0x45, 0x48, 0x42}) {
        SCOPED_TRACE(boardId);
        PoweredBoard powered(WithBoard({.boardId = boardId}));
        const Updated updated = Update(powered);
        const bool extra = boardId != 0x42;
        EXPECT_EQ((RootPortOptions(updated.policy, 8) & 0x80000000) != 0, extra);
        // Word 8 bytes into root port 8's block: 0x18 + 800 + 8 = 0x340.
        EXPECT_EQ(At<uint32_t>(updated.policy, 0x18 + 100 * 8 + 8), extra ? 0x01050004u : 0u);
    }
}

TEST(UpdatePchPolicy, TheFullSeriesBuiltInsOnTheDefaultBoard) {
    PoweredBoard powered(WithBoard({.boardId = 0x42}));
    const Updated updated = Update(powered);
    const PchPolicy* p = updated.policy;
    EXPECT_EQ(At<uint8_t>(p, 0xBC8 + 4), 0);
    EXPECT_EQ(At<uint8_t>(p, 0xBC8 + 5), 0);
    EXPECT_EQ(At<uint8_t>(p, 0xBC8 + 3), 0); // SerialIoSetting 0 gives mode 0
    // Reserved SMBus addresses as the firmware has always written them.
    EXPECT_EQ(At<uint32_t>(p, 0xACC), 0xA0A2A0A2u);
    EXPECT_EQ(At<uint8_t>(p, 0xACB), 4);
    // The creation leaves 1 here and the update adds bit 3.
    EXPECT_EQ(At<uint32_t>(p, 0xAC4), 0x9u);
    EXPECT_EQ(At<uint32_t>(p, 0x84C), 0x0Du);
    // Bytes 0xD60-0xD67 are cleared again, with 0xD58 bits 0-6 and 0xD5C bits 0-26.
    EXPECT_EQ(At<uint64_t>(p, 0xD60), 0u);
    EXPECT_EQ(At<uint32_t>(p, 0xD58), 0u);
    // The mask clears bits 0-26 and keeps 27-31. The created value has none of the upper five set,
    // so the result is 0.
    EXPECT_EQ(At<uint32_t>(p, 0xD5C), 0x035ADEEEu & ~0x07FFFFFFu);
    EXPECT_EQ(At<uint32_t>(p, 0xA98), 0x011FF001u);
    // The creation leaves 0x00800001. The update adds bits 2 and 3 and keeps the value 2 in bits
    // 22-24.
    EXPECT_EQ(At<uint32_t>(p, 0xD14), 0x0080000Du);
    // Both trace regions get 0x100000, the size that setting 1 stands for.
    EXPECT_EQ(At<uint32_t>(p, 0xD04), 0x100000u);
    EXPECT_EQ(At<uint32_t>(p, 0xD08), 0x100000u);
}

struct PowerManagementCase {
    const char* what;
    std::optional<std::vector<uint8_t>> variable;
    uint8_t linkMode;
    uint32_t bit0;
    StatusCode status;
};

// A variable that cannot be read, missing or too long, acts as "on", while one that is read as
// zero switches power management off. The two-byte case holds zeros, so a link mode of 4 shows
// that its content was not used.
TEST(UpdatePchPolicy, PciePwrMgmtOfEverySize) {
    const PowerManagementCase cases[] = {
        {"missing", std::nullopt, 4, 1, STATUS_NOT_FOUND},
        {"zero: power management off", std::vector<uint8_t>{0}, 0, 0, STATUS_SUCCESS},
        {"one", std::vector<uint8_t>{1}, 4, 1, STATUS_SUCCESS},
        {"any other value", std::vector<uint8_t>{0x80}, 4, 1, STATUS_SUCCESS},
        // An empty variable leaves the cleared byte: zero.
        {"empty", std::vector<uint8_t>{}, 0, 0, STATUS_SUCCESS},
        {"two bytes do not fit: as missing", std::vector<uint8_t>{0, 0}, 4, 1,
         STATUS_BUFFER_TOO_SMALL},
    };
    for (const PowerManagementCase& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = WithBoard({});
        // In the "missing" case nothing is added, which differs from adding a variable with no
        // data.
        if (c.variable) {
            scenario.variables.push_back(
                {u"PciePwrMgmt", BOARD_SETUP_VARIABLE_GUID, 7, *c.variable});
        }
        PoweredBoard powered(scenario);
        const Updated updated = Update(powered);
        // The update still completes after a failed read, but its status reports the failure.
        EXPECT_EQ(updated.status, c.status);
        EXPECT_EQ(At<uint32_t>(updated.policy, 0xB9C) & 1, c.bit0);
        for (uint32_t port = 0; port < 20; ++port) {
            EXPECT_EQ(At<uint8_t>(updated.policy, 0x18 + 100 * port + 0x10), c.linkMode);
        }
    }
}

// The three register values that decide on the LAN, with the outcome. LAN counts as present only
// if all three tests pass.
struct LanCase {
    const char* what;
    uint16_t pch;
    uint32_t lanStrap;
    uint32_t spi0x60;
    uint32_t pwrm0x644;
    bool present;
};

TEST(UpdatePchPolicy, LanPresenceFromThePmcTheLaneAndTheSpiRegion) {
    // Bit 31 of the strap says that a lane is assigned and bits 28-30 select it: 0xC0000000 is
    // selector 4, while 0x70000000 has bit 31 clear. For spi0x60 these rows turn on the upper
    // half: 0 means no region, and 1 or 3 means there is one, even with 0x7FFF below.
    const LanCase cases[] = {
        {"present", FULL_SERIES_PCH, 0x80000000, 0x00030003, 0, true},
        {"PMC disable bit", FULL_SERIES_PCH, 0x80000000, 0x00030003, 1, false},
        {"PMC bits other than 0", FULL_SERIES_PCH, 0x80000000, 0x00030003, 0xFFFFFFFE, true},
        {"no lane assigned", FULL_SERIES_PCH, 0x70000000, 0x00030003, 0, false},
        {"selector 4", FULL_SERIES_PCH, 0xC0000000, 0x00030003, 0, true},
        {"selector 5 names no lane", FULL_SERIES_PCH, 0xD0000000, 0x00030003, 0, false},
        {"selector 7 names no lane", COMPACT_SERIES_PCH, 0xF0000000, 0x00030003, 0, false},
        {"no LAN region in the flash", FULL_SERIES_PCH, 0x80000000, 0x00007FFF, 0, false},
        {"a LAN region", FULL_SERIES_PCH, 0x80000000, 0x00017FFF, 0, true},
    };
    for (const LanCase& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = OnPch(c.pch, WithBoard({.boardId = 0x54}));
        scenario.pch.lanStrap = c.lanStrap;
        scenario.pch.spi0x60 = c.spi0x60;
        scenario.pch.pwrm0x644 = c.pwrm0x644;
        PoweredBoard powered(scenario);
        // Must precede the update. Without a PWRM base the PMC disable bit cannot be reached and
        // the rows that depend on it would prove nothing.
        ASSERT_EQ(SetPwrmBase(), STATUS_SUCCESS);
        PchSettings settings = PlatformConfigDefaults.Pch;
        settings.LanBit2 = 0;
        const Updated updated = Update(powered, settings);
        // Absent clears bit 0 only; present copies LanEnable and LanBit2 (which clears bit 2).
        EXPECT_EQ(LanOptions(updated.policy) & 0x7, c.present ? 0x3u : 0x2u);
    }
}

TEST(UpdatePchPolicy, WithoutAPwrmBaseTheOtherLanTestsStillDecide) {
    vboard::Scenario scenario = WithBoard({.boardId = 0x54});
    scenario.pch.pwrm0x644 = 1; // not reachable: the PWRM block is not placed
    PoweredBoard powered(scenario);
    const uint64_t start = powered.AccessCount();
    const Updated updated = Update(powered);
    // The disable bit is set in the scenario, yet the LAN stays enabled, because the update has no
    // base through which to see it.
    EXPECT_EQ(LanOptions(updated.policy) & 1, 1u);
    for (const vboard::TraceRecord& access : powered.AccessesFrom(start)) {
        // Shows that the PMC test is skipped, not tried at an address that no device answers.
        EXPECT_FALSE(access.unclaimed) << std::hex << access.address;
    }
}

struct SerialIoCase {
    uint8_t setting;
    uint8_t mode;
};

// Zero is off, 1 becomes mode 2 and 2 becomes mode 1. The rows with 3 and 0xFF show that other
// values end in mode 2.
TEST(UpdatePchPolicy, SerialIoSettingsOneAndTwoSwapIntoModesTwoAndOne) {
    const SerialIoCase cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 2}, {0xFF, 2}};
    for (const SerialIoCase& c : cases) {
        SCOPED_TRACE(int{c.setting});
        PoweredBoard powered(WithBoard({}));
        PchSettings settings = PlatformConfigDefaults.Pch;
        for (uint8_t& setting : settings.SerialIoSetting) {
            setting = c.setting;
        }
        const Updated updated = Update(powered, settings);
        // Controllers 4 and 5 are left out because the setting does not reach them on this series.
        for (const uint32_t controller : {0u, 1u, 2u, 3u, 6u, 7u, 8u, 9u, 10u}) {
            EXPECT_EQ(At<uint8_t>(updated.policy, 0xBC8 + controller), c.mode) << controller;
        }
        // On the full series controllers 4 and 5 are always off.
        EXPECT_EQ(At<uint8_t>(updated.policy, 0xBC8 + 4), 0);
        EXPECT_EQ(At<uint8_t>(updated.policy, 0xBC8 + 5), 0);
    }
}

TEST(UpdatePchPolicy, SerialDebugControllerPicksOneOfTheLastThreeModes) {
    for (const uint8_t n : {1, 2, 3}) {
        SCOPED_TRACE(int{n});
        PoweredBoard powered(WithBoard({}));
        PchSettings settings = PlatformConfigDefaults.Pch;
        settings.SerialDebugController = n;
        const Updated updated = Update(powered, settings);
        // n picks controller 7 + n, so 1 to 3 stand for controllers 8 to 10.
        EXPECT_EQ(At<uint8_t>(updated.policy, 0xBC8 + 7 + n), 4);
        // 1, 2 and 3 give 4, 5 and 6. The creation leaves 2 in this word, so its low bits have to
        // be replaced: OR-ing onto them would give 6 for n = 1.
        EXPECT_EQ(At<uint32_t>(updated.policy, 0xBE0), 0x4u | ((n - 1u) & 3));
    }
}

// A controller number the serial-I/O table does not hold would write past its eleven bytes into
// the option bytes after it: nothing is written for it.
TEST(UpdatePchPolicy, SerialDebugControllerPastTheTableWritesNothing) {
    std::vector<uint8_t> untouched;
    {
        PoweredBoard reference(WithBoard({}));
        // Copies the bytes out, so the comparison does not depend on the reference board, which is
        // gone after this block.
        untouched = BytesOf(Update(reference).policy, sizeof(PchPolicy));
    }
    // 4 is the first value past the table: 0xBC8 + 7 + 4 = 0xBD3, the option byte right behind the
    // eleven modes.
    for (const uint8_t n : {4, 5, 8, 0xFF}) {
        SCOPED_TRACE(int{n});
        PoweredBoard powered(WithBoard({}));
        PchSettings settings = PlatformConfigDefaults.Pch;
        settings.SerialDebugController = n;
        const Updated updated = Update(powered, settings);
        // Compares the complete record, so a stray write is caught wherever in the record it
        // lands, the 0xBE0 word included.
        EXPECT_EQ(BytesOf(updated.policy, sizeof(PchPolicy)), untouched);
    }
}

TEST(UpdatePchPolicy, BoardType4LimitsTheSataLoopToThreePorts) {
    for (const uint8_t boardType : {0, 4}) {
        SCOPED_TRACE(int{boardType});
        PoweredBoard powered(WithBoard({.boardType = boardType}));
        PchSettings settings = PlatformConfigDefaults.Pch;
        // Sets bit 7 for all ports, so that a port the loop reached can be told from one it
        // skipped.
        for (uint8_t& bit : settings.SataPortBit7) {
            bit = 1;
        }
        const Updated updated = Update(powered, settings);
        for (uint32_t port = 0; port < 8; ++port) {
            const bool updatedPort = boardType != 4 || port < 3;
            // An updated port gains bits 7 and 4, turning 0x01 into 0x91. On board type 4 ports 3
            // to 7 keep the created word.
            EXPECT_EQ(At<uint32_t>(updated.policy, 0x858 + 8 * port),
                      updatedPort ? 0x00271F91u : 0x00271F01u)
                << port;
        }
    }
}

struct ClockRequestCase {
    const char* what;
    uint16_t pch;
    uint8_t mode;
    uint8_t number;
    std::optional<uint8_t> line; // root port 0's result
};

// Mode 2 assigns the given line if the series has it: up to 15 on the full series and up to 5 on
// the compact one. A number past the limit is ignored, not clamped.
TEST(UpdatePchPolicy, ClockRequestSettingsWithinTheSeriesLines) {
    const ClockRequestCase cases[] = {
        {"mode 2 on the full series", FULL_SERIES_PCH, 2, 15, 15},
        {"mode 2, line 6 on the compact series changes nothing", COMPACT_SERIES_PCH, 2, 6, NONE},
        {"mode 2, line 5 on the compact series", COMPACT_SERIES_PCH, 2, 5, 5},
        {"mode 2, line 16 on the full series changes nothing", FULL_SERIES_PCH, 2, 16, NONE},
        {"mode 3 changes nothing", FULL_SERIES_PCH, 3, 1, NONE},
    };
    for (const ClockRequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Board 0x54 has no clock requests of its own, so a line on root port 0 can come from the
        // settings alone.
        PoweredBoard powered(OnPch(c.pch, WithBoard({.boardId = 0x54})));
        PchSettings settings = PlatformConfigDefaults.Pch;
        settings.RootPortClockRequestMode[0] = c.mode;
        settings.RootPortClockRequestNumber[0] = c.number;
        const Updated updated = Update(powered, settings);
        EXPECT_EQ(ClockRequests(updated.policy)[0], c.line);
    }
    // Mode 1 takes away a line the board table gave.
    PoweredBoard powered(WithBoard({.boardId = 0x42}));
    PchSettings settings = PlatformConfigDefaults.Pch;
    settings.RootPortClockRequestMode[3] = 1;
    const Updated updated = Update(powered, settings);
    EXPECT_EQ(RootPortOptions(updated.policy, 3) & 0xF800, 0x1000u);
}

TEST(UpdatePchPolicy, TraceRegionSizesFromTheirTable) {
    // The table ends at setting 7. Larger settings leave the size as created, which is 0.
    const std::pair<uint8_t, uint32_t> cases[] = {{0, 0}, {1, 0x100000}, {7, 0x40000000},
                                                  {8, 0}, {9, 0},        {0xFF, 0}};
    for (const auto& [setting, size] : cases) {
        SCOPED_TRACE(int{setting});
        PoweredBoard powered(WithBoard({}));
        PchSettings settings = PlatformConfigDefaults.Pch;
        settings.TraceRegion0Size = setting;
        const Updated updated = Update(powered, settings);
        EXPECT_EQ(At<uint32_t>(updated.policy, 0xD04), size);
    }
}

TEST(UpdatePchPolicy, BoardSkuTransmitterBytes) {
    struct Case {
        uint8_t sku;
        uint16_t boardId;
        uint32_t port0;
        uint32_t port8;
        uint32_t port9;
        uint32_t port15;
    };
    // The words are little-endian, so the second byte is bits 8-15. With SKU 2 port 8 has 0x00
    // there, or 0x05 on board 0x14, and port 15 keeps its created word. SKU 1 gives the same word
    // to all four sampled ports, and SKU 0 changes none of them.
    const Case cases[] = {
        {2, 0x42, 0x01020007, 0x01020007, 0x01020207, 0x01010203},
        {2, 0x14, 0x01020007, 0x01020507, 0x01020207, 0x01010203},
        {1, 0x42, 0x00030007, 0x00030007, 0x00030007, 0x00030007},
        {0, 0x42, 0x01010203, 0x01010203, 0x01010203, 0x01010203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.sku} << " " << c.boardId);
        PoweredBoard powered(WithBoard({.boardId = c.boardId, .boardSku = c.sku}));
        const Updated updated = Update(powered);
        EXPECT_EQ(At<uint32_t>(updated.policy, 0x8D4 + 8), c.port0);
        EXPECT_EQ(At<uint32_t>(updated.policy, 0x8D4 + 16 * 8 + 8), c.port8);
        // Port 9's second byte is left as created.
        EXPECT_EQ(At<uint32_t>(updated.policy, 0x8D4 + 16 * 9 + 8), c.port9);
        EXPECT_EQ(At<uint32_t>(updated.policy, 0x8D4 + 16 * 15 + 8), c.port15);
    }
}

TEST(UpdatePchPolicy, ExternalTuningPresentOrMissing) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        vboard::Scenario scenario = WithBoard({});
        scenario.externalTuningPpi = present;
        PoweredBoard powered(scenario);
        if (present) {
            // Installed before the update, which looks for the PPI while it runs.
            ASSERT_EQ(powered.session->InstallExternalTuningPpi(), STATUS_SUCCESS);
        }
        PchSettings settings = PlatformConfigDefaults.Pch;
        settings.PchExternalTuning = 1;
        // The creation sets this bit, so a 0 in the record shows that the update got as far as
        // this setting.
        settings.PchAA0Bit0 = 0;
        const Updated updated = Update(powered, settings);
        // No variable is stored here, yet the result is success when the PPI is found: the
        // tuning's status replaces the earlier one.
        EXPECT_EQ(updated.status, present ? STATUS_SUCCESS : STATUS_DEVICE_ERROR);
        for (uint32_t k = 0; k < 5; ++k) {
            // The five words are set in both cases, so they are written before a missing PPI ends
            // the update.
            EXPECT_EQ(At<uint32_t>(updated.policy, 0xD20 + 8 * k), 1u);
        }
        // A missing PPI ends the update before 0xAA0 bit 0 is taken from its setting.
        EXPECT_EQ(At<uint32_t>(updated.policy, 0xAA0), present ? 0u : 1u);
    }
}

TEST(UpdatePchPolicy, WithoutExternalTuningThePpiIsNeverLookedFor) {
    vboard::Scenario scenario = WithBoard({});
    PoweredBoard powered(scenario);
    // The PPI is made available on purpose: if the update used it without being asked to, the
    // status below would differ.
    ASSERT_EQ(powered.session->InstallExternalTuningPpi(), STATUS_SUCCESS);
    const Updated updated = Update(powered);
    EXPECT_EQ(updated.status, STATUS_NOT_FOUND); // the status of the missing variable
    EXPECT_EQ(At<uint32_t>(updated.policy, 0xD20), 0u);
}

} // namespace
