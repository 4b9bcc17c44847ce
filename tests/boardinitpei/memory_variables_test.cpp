// What the memory configuration takes from variables, CMOS and the graphics device: the pool
// copies, the S3 words, the options that switch block 8's windows, PCI Express power management,
// the memory-overwrite request with its CMOS fall-back, and the memory-type and graphics HOBs;
// and each read without the variable service.
#include "MemoryPolicyBoard.h"
#include "core/VariableRead.h"
#include "memory/MemoryVariables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// Produces the raw bytes in which the variable and the HOB hold the table, so one vector can serve
// as input and as expected output.
std::vector<uint8_t> Entries(std::initializer_list<MemoryTypeInformationEntry> entries) {
    std::vector<uint8_t> bytes(entries.size() * sizeof(MemoryTypeInformationEntry));
    std::memcpy(bytes.data(), entries.begin(), bytes.size());
    return bytes;
}

std::vector<uint8_t> DefaultTable() {
    std::vector<uint8_t> bytes(sizeof(MEMORY_TYPE_INFO_DEFAULTS));
    std::memcpy(bytes.data(), MEMORY_TYPE_INFO_DEFAULTS, bytes.size());
    return bytes;
}

// The variable has to be in the scenario before a board is built from it, so the tests call this
// first.
void AddVariable(vboard::Scenario& scenario, std::u16string name, const Guid& guid,
                 std::vector<uint8_t> data) {
    scenario.variables.push_back({std::move(name), guid, 7, std::move(data)});
}

struct MemoryTypeCase {
    const char* what;
    // Empty means that the variable does not exist, which is not the same as a variable without
    // data.
    std::optional<std::vector<uint8_t>> variable;
    BootMode mode;
    uint64_t memorySize;
    // Empty means that no such HOB may be built.
    std::optional<std::vector<uint8_t>> hob;
};

// The size is 0x13000000 plus 4096 bytes for each page in the table: 0xFF00 pages add 0x0FF00000
// and give 0x22F00000. In recovery mode the table is ignored, whether or not the variable exists:
// the size stays at the base and no HOB is built. The partial entry adds nothing to the size, yet
// its six bytes are passed on in the HOB unchanged.
TEST(MemoryTypeInformation, SizeAndHobFromTheVariableOrTheDefaults) {
    const auto limit = Entries({{4, 0xFF00}, {15, 0}});
    // One entry above 0xFF00 pages discards the whole table, including the valid entry before it.
    const auto over = Entries({{4, 0x100}, {3, 0xFF01}, {15, 0}});
    // 136 bytes are 17 entries of 8 bytes, one more than the 128 bytes that are accepted.
    const std::vector<uint8_t> tooLong(136, 0);
    const MemoryTypeCase cases[] = {
        {"missing", std::nullopt, BOOT_WITH_FULL_CONFIGURATION, 0x24C04000, DefaultTable()},
        {"0xFF00 pages are accepted", limit, BOOT_WITH_FULL_CONFIGURATION,
         0x13000000 + 0xFF00ull * 4096, limit},
        {"0xFF01 pages replace the table", over, BOOT_WITH_FULL_CONFIGURATION, 0x24C04000,
         DefaultTable()},
        {"longer than 128 bytes counts as missing", tooLong, BOOT_ON_S3_RESUME, 0x24C04000,
         DefaultTable()},
        {"a partial entry is not counted", std::vector<uint8_t>{9, 0, 0, 0, 1, 0},
         BOOT_WITH_FULL_CONFIGURATION, 0x13000000, std::vector<uint8_t>{9, 0, 0, 0, 1, 0}},
        {"recovery without the variable", std::nullopt, BOOT_IN_RECOVERY_MODE, 0x13000000,
         std::nullopt},
        {"recovery with the variable", limit, BOOT_IN_RECOVERY_MODE, 0x13000000, std::nullopt},
    };
    for (const MemoryTypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = MemoryScenario(0x42);
        scenario.bootMode = c.mode;
        if (c.variable) {
            AddVariable(scenario, u"MemoryTypeInformation", MEMORY_TYPE_INFORMATION_GUID,
                        *c.variable);
        }
        MemoryPolicyBoard board(scenario);
        MemoryPolicyRecord* r = board.CreateAndUpdate();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Block5.MemorySize, c.memorySize);
        if (c.hob) {
            EXPECT_EQ(board.HobData(MEMORY_TYPE_INFORMATION_GUID, c.hob->size()), c.hob);
        } else {
            EXPECT_FALSE(board.HasHob(MEMORY_TYPE_INFORMATION_GUID));
        }
        EXPECT_TRUE(board.HobData(GRAPHICS_PRESENT_HOB_GUID, 1)) << "built in every boot mode";
    }
}

// The HOB is built even without graphics, holding 0, so a reader can tell "absent" from "not
// reported".
TEST(GraphicsPresentHob, OneByteFromTheGraphicsVendorId) {
    for (const bool present : {true, false}) {
        vboard::Scenario scenario = MemoryScenario(0x42);
        scenario.memory.graphicsPresent = present;
        MemoryPolicyBoard board(scenario);
        ASSERT_NE(board.CreateAndUpdate(), nullptr);
        EXPECT_EQ(board.HobData(GRAPHICS_PRESENT_HOB_GUID, 1),
                  std::vector<uint8_t>{static_cast<uint8_t>(present ? 1 : 0)});
    }
}

struct OverwriteCase {
    const char* what;
    std::optional<std::vector<uint8_t>> variable;
    uint8_t cmos40;
    uint32_t request;
    uint8_t cmos40After;
    // False also requires the stored checksum to stay exactly as it was.
    bool checksumWritten;
};

// A request in the variable wins and leaves CMOS alone. Otherwise bit 0 of CMOS byte 0x40 decides,
// and it is cleared once taken so that it does not repeat on the next boot: 0x03 becomes 0x02,
// with the other bit kept. Since that changes a summed byte, the checksum must be written again.
TEST(MemoryOverwriteRequest, FromTheVariableElseConsumedFromCmos) {
    const OverwriteCase cases[] = {
        {"variable asks", std::vector<uint8_t>{0x01}, 0x03, 1, 0x03, false},
        {"variable holds no request, CMOS does", std::vector<uint8_t>{0x00}, 0x03, 1, 0x02, true},
        {"variable absent, CMOS asks", std::nullopt, 0x03, 1, 0x02, true},
        {"neither asks", std::nullopt, 0x02, 0, 0x02, false},
    };
    for (const OverwriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = MemoryScenario(0x42);
        if (c.variable) {
            AddVariable(scenario, u"MemoryOverwriteRequestControl",
                        MEMORY_OVERWRITE_REQUEST_VARIABLE_GUID, *c.variable);
        }
        // 0x41 and 0x6D give the sum something besides byte 0x40, and 0xAA at 0x6E is a marker
        // that a checksum write would replace.
        scenario.memory.cmos = {{0x40, c.cmos40}, {0x41, 0x10}, {0x6D, 0xF0}, {0x6E, 0xAA}};
        MemoryPolicyBoard board(scenario);
        MemoryPolicyRecord* r = board.CreateAndUpdate();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Block5.Flags108, c.request);
        const vboard::RtcCmos& rtc = board.powered.board.models().rtc();
        EXPECT_EQ(rtc.Byte(0x40), c.cmos40After);
        // Taken over the bytes after the request bit is cleared: 0x02 + 0x10 + 0xF0 = 0x102,
        // stored high byte first as 0x01 at 0x6E and 0x02 at 0x6F.
        const uint16_t sum = c.cmos40After + 0x10 + 0xF0;
        EXPECT_EQ(rtc.Byte(0x6E), c.checksumWritten ? sum >> 8 : 0xAA);
        EXPECT_EQ(rtc.Byte(0x6F), c.checksumWritten ? sum & 0xFF : 0);
    }
}

TEST(MemoryVariables, PoolCopiesOfMemoryConfigAndSaPegData) {
    vboard::Scenario scenario = MemoryScenario(0x42);
    AddVariable(scenario, u"MemoryConfig", MEMORY_CONFIG_VARIABLE_GUID, {1, 2, 3, 4, 5});
    AddVariable(scenario, u"SaPegData", SA_PEG_DATA_VARIABLE_GUID, {9, 8, 7});
    MemoryPolicyBoard board(scenario);
    MemoryPolicyRecord* r = board.CreateAndUpdate();
    ASSERT_NE(r, nullptr);
    // The record holds the copies' addresses as integers, with 0 for no copy, so both must be
    // checked before they are turned into pointers.
    ASSERT_NE(r->Block0.MemoryConfigData, 0u);
    ASSERT_NE(r->Block1.SaPegData, 0u);
    const auto* config = reinterpret_cast<const uint8_t*>(r->Block0.MemoryConfigData);
    EXPECT_EQ(std::vector<uint8_t>(config, config + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    const auto* peg = reinterpret_cast<const uint8_t*>(r->Block1.SaPegData);
    EXPECT_EQ(std::vector<uint8_t>(peg, peg + 3), (std::vector<uint8_t>{9, 8, 7}));
}

// A failed copy is not fatal: the record is still created, and the later copy is still made. The
// allocation number depends on the order of allocations in CreateAndUpdate, so a new allocation
// ahead of the copy means changing it here.
TEST(MemoryVariables, NoPoolForMemoryConfigLeavesItsFieldZero) {
    vboard::Scenario scenario = MemoryScenario(0x42);
    AddVariable(scenario, u"MemoryConfig", MEMORY_CONFIG_VARIABLE_GUID, {1, 2, 3, 4, 5});
    AddVariable(scenario, u"SaPegData", SA_PEG_DATA_VARIABLE_GUID, {9, 8, 7});
    // Allocations 1 to 5 are the record and block 5's buffers; the 6th is the copy.
    scenario.faults.failAllocation = 6;
    MemoryPolicyBoard board(scenario);
    MemoryPolicyRecord* r = board.CreateAndUpdate();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Block0.MemoryConfigData, 0u);
    EXPECT_NE(r->Block1.SaPegData, 0u) << "the next copy gets its pool";
}

TEST(MemoryVariables, S3MemoryVariableWordsGoToBlock0) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        // Named after the fields' offsets in block 0, which do not follow the order in the
        // variable: words 0, 1, 4, 5 and 2 go to 48, 4C, 50, 54 and 58.
        uint32_t w48, w4C, w50, w54, w58;
    };
    std::vector<uint8_t> full;
    for (uint8_t word = 0; word < 6; ++word) {
        // Little-endian bytes of 0xA0000010 plus the word's index, so a word that ends up in the
        // wrong field can be recognised by its value.
        full.insert(full.end(), {static_cast<uint8_t>(0x10 + word), 0, 0, 0xA0});
    }
    // In the 5-byte variable the second word has just its low byte, 2, and the missing bytes count
    // as zero. A variable of 28 bytes does not fit the 24-byte read and is dropped whole, not cut
    // short.
    const Case cases[] = {
        {"24 bytes; word 3 unused", full, 0xA0000010, 0xA0000011, 0xA0000014, 0xA0000015,
         0xA0000012},
        {"a shorter variable leaves zeros", {1, 0, 0, 0, 2}, 1, 2, 0, 0, 0},
        {"longer than 24 bytes cannot be read", std::vector<uint8_t>(28, 0x77), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = MemoryScenario(0x42);
        AddVariable(scenario, u"S3MemoryVariable", S3_MEMORY_VARIABLE_GUID, c.data);
        MemoryPolicyBoard board(scenario);
        MemoryPolicyRecord* r = board.CreateAndUpdate();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Block0.S3Word48, c.w48);
        EXPECT_EQ(r->Block0.S3Word4C, c.w4C);
        EXPECT_EQ(r->Block0.S3Word50, c.w50);
        EXPECT_EQ(r->Block0.S3Word54, c.w54);
        EXPECT_EQ(r->Block0.S3Word58, c.w58);
    }
}

// Bit 0 of the flags is set when the windows are off. Bit 1 follows the configured setting when
// they are on, but is set regardless when they are off, so a setting of 0 gives 0x0 with windows
// and 0x3 without.
TEST(MemoryVariables, OptionsByte1SwitchesBlock8Windows) {
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> data;
        uint8_t bit1Setting;
        uint32_t flags;
        uint32_t window0C;
    };
    const Case cases[] = {
        {"byte 1 zero: windows off", std::vector<uint8_t>(12, 0), 0, 0x3, 0},
        {"byte 1 set: windows on", std::vector<uint8_t>{0, 1}, 1, 0x2, 0xFED90000},
        {"byte 1 set, bit 1 setting 0", std::vector<uint8_t>{0, 1}, 0, 0x0, 0xFED90000},
        {"unreadable counts as byte 1 zero", std::nullopt, 0, 0x3, 0},
        {"a 1-byte variable has no byte 1", std::vector<uint8_t>{5}, 0, 0x3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = MemoryScenario(0x42);
        if (c.data) {
            AddVariable(scenario, u"VexelTechnologiesOptions", BOARD_SETUP_VARIABLE_GUID, *c.data);
        }
        MemoryPolicyBoard board(scenario);
        // A copy of the defaults, so the changed setting does not carry over to the next case.
        PlatformConfig config = PlatformConfigDefaults;
        config.Memory.MemB8At08Bit1 = c.bit1Setting;
        MemoryPolicyRecord* r = board.CreateAndUpdate(config);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Block8.Flags08, c.flags);
        EXPECT_EQ(r->Block8.WindowBase0C, c.window0C);
        // The second window lies 0x1000 above the first, and the two are switched together.
        EXPECT_EQ(r->Block8.WindowBase10, c.window0C == 0 ? 0u : 0xFED91000u);
    }
}

TEST(MemoryVariables, PciePowerManagementIsOffOnlyWhenTheVariableSaysZero) {
    struct Case {
        std::optional<std::vector<uint8_t>> data;
        uint32_t value;
    };
    // Only a variable of exactly one byte holding 0 turns the feature off. Two zero bytes are too
    // long for the one-byte read and count as missing, which gives 2, the same as a value of 1.
    const Case cases[] = {{std::vector<uint8_t>{0}, 0},
                          {std::vector<uint8_t>{1}, 2},
                          {std::vector<uint8_t>{0, 0}, 2},
                          {std::nullopt, 2}};
    for (const Case& c : cases) {
        vboard::Scenario scenario = MemoryScenario(0x42);
        if (c.data) {
            AddVariable(scenario, u"PciePwrMgmt", BOARD_SETUP_VARIABLE_GUID, *c.data);
        }
        MemoryPolicyBoard board(scenario);
        MemoryPolicyRecord* r = board.CreateAndUpdate();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Block1.PciePowerManagement, c.value)
            << (c.data ? std::to_string(c.data->size()) + " bytes" : "missing");
    }
}

// Each memory-variable read with no variable service answers as the read of a missing variable.
TEST(MemoryVariables, WithoutTheVariableServiceEachReadIsThatOfAMissingVariable) {
    MemoryPolicyBoard board(MemoryScenario(0x42));
    const ReadOnlyVariable2Ppi* variables = LocateReadOnlyVariablePpi();
    // Without a real service here, both sides of the comparisons below would make the same call
    // and prove nothing.
    ASSERT_NE(variables, nullptr);

    EXPECT_EQ(CopyVariableToPool(nullptr, u"MemoryConfig", &MEMORY_CONFIG_VARIABLE_GUID), nullptr);

    MemoryConfigBlock0 withService;
    // Both copies start from the same non-zero pattern, so a field written on one side only makes
    // them differ, even if the value written is zero.
    std::memset(&withService, 0xA5, sizeof(withService));
    MemoryConfigBlock0 without = withService;
    ReadS3MemoryVariable(variables, &withService);
    ReadS3MemoryVariable(nullptr, &without);
    EXPECT_EQ(std::memcmp(&without, &withService, sizeof(without)), 0) << "block 0 untouched";

    MemoryConfigBlock8 block8WithService;
    std::memset(&block8WithService, 0x5A, sizeof(block8WithService));
    MemoryConfigBlock8 block8Without = block8WithService;
    // The second argument is the setting for bit 1 of the flags. It is 1 on both sides, so the
    // service pointer is the only difference between the two calls.
    ApplyVexelTechnologiesOptions(variables, 1, &block8WithService);
    ApplyVexelTechnologiesOptions(nullptr, 1, &block8Without);
    EXPECT_EQ(std::memcmp(&block8Without, &block8WithService, sizeof(block8Without)), 0);
    EXPECT_EQ(block8Without.WindowBase0C, 0u) << "byte 1 counts as 0: the windows are off";

    MemoryConfigBlock5 block5{};
    // CreateAndUpdate has not run on this board, so the HOB found below can come from this call
    // alone.
    PublishMemoryTypeInformation(nullptr, &block5);
    EXPECT_EQ(block5.MemorySize, 0x24C04000u) << "the built-in table's size";
    EXPECT_EQ(board.HobData(MEMORY_TYPE_INFORMATION_GUID, sizeof(MEMORY_TYPE_INFO_DEFAULTS)),
              DefaultTable());
}

} // namespace
