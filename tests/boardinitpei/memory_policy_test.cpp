// The memory policy as created: its header and block directory, the look-up of blocks by id,
// every block's defaults on the processors and host bridges that change them, the service table
// and the block-5 buffers.
#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "devices/PciConfigSpace.h"
#include "guest/ModuleSymbols.h"
#include "memory/BoardMemoryTables.h"
#include "memory/BuiltinSpdImage.h"
#include "memory/MemoryPolicy.h"
#include "memorycode/MemoryCodeLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Where each block starts, counted from the start of the record. They are written out as numbers
// so that a changed block size or order shows up here. Each gap is the size of the earlier block:
// 381 - 280 makes block 0 101 bytes long. The index doubles as the block id in the look-up test.
constexpr uint32_t BLOCK_OFFSETS[CONFIG_BLOCK_COUNT] = {280, 381,  529,  565,  705,
                                                        953, 1225, 1237, 1249, 1269};

// Copies the word out because blocks follow each other without padding, so an offset such as 381
// is not aligned for a direct 32-bit read.
uint32_t Word(const uint8_t* bytes, uint32_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, bytes + offset, sizeof(word));
    return word;
}

// The block of `id` as the memory code finds it: through the directory, by the id in each block's
// header; null when no block has it.
const uint8_t* BlockAsTheMemoryCodeFindsIt(const MemoryPolicyRecord* record, uint16_t id) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    for (uint32_t i = 0; i < bytes[vboard::POLICY_BLOCK_COUNT]; ++i) {
        // Directory entries are four bytes each and hold offsets from the start of the record, not
        // from the end of the header.
        const uint8_t* block = bytes + Word(bytes, vboard::POLICY_BLOCK_OFFSETS + 4 * i);
        // The id is the first 16 bits of the block header, low byte first. The shift binds tighter
        // than the OR, so the second byte alone is moved up.
        if ((block[0] | block[1] << 8) == id) {
            return block;
        }
    }
    return nullptr;
}

// A powered board on which a test creates the policy. SetProcessor and SetHostBridge must run
// before Create, since the defaults are chosen while the policy is being created; a later change
// would not reach the record already returned.
struct PolicyBoard {
    explicit PolicyBoard(vboard::Scenario scenario = vboard::DefaultScenario())
        : powered(std::move(scenario)) {}

    void SetProcessor(uint32_t cpuidEax) {
        // Only EAX, the processor signature, varies between tests; the other three registers of
        // CPUID leaf 1 keep fixed values.
        powered.board.bus().SetCpuidLeaf(1, {cpuidEax, 0x00080800, 0x77FAFBFF, 0xBFEBFBFF});
    }
    void SetHostBridge(uint16_t deviceId) {
        powered.board.models().hostBridge().Set(vboard::PCI_DEVICE_ID, 16, deviceId);
    }
    // Creates the policy and returns it as the whole record, which works because the header is the
    // record's first member. A failed creation is reported without stopping the test and yields
    // null, as the pointer starts null and is left alone on failure.
    MemoryPolicyRecord* Create() {
        MemoryPolicy* policy = nullptr;
        EXPECT_EQ(CreateMemoryPolicy(&policy), STATUS_SUCCESS);
        return reinterpret_cast<MemoryPolicyRecord*>(policy);
    }

    PoweredBoard powered;
};

TEST(CreateMemoryPolicy, TenBlocksBackToBackBehindTheHeader) {
    PolicyBoard board;
    MemoryPolicyRecord* record = board.Create();
    ASSERT_NE(record, nullptr);
    const MemoryPolicy& header = record->Header;
    EXPECT_EQ(header.Revision, 14);
    // The blocks alone, without the 280-byte header: the last one starts at 1269 and is 28 bytes
    // long, so they end at 1297, and 1297 - 280 = 1017.
    EXPECT_EQ(header.BlockBytes, 1017u);
    // The count and the directory where the memory code reads them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    EXPECT_EQ(bytes[vboard::POLICY_BLOCK_COUNT], CONFIG_BLOCK_COUNT);
    static_assert(vboard::POLICY_MAX_BLOCKS == MAX_CONFIG_BLOCKS);
    // Runs over the directory's full capacity, not just the ten blocks in use, so a stale offset
    // in a spare entry would be noticed.
    for (uint32_t i = 0; i < vboard::POLICY_MAX_BLOCKS; ++i) {
        EXPECT_EQ(Word(bytes, vboard::POLICY_BLOCK_OFFSETS + 4 * i),
                  i < CONFIG_BLOCK_COUNT ? BLOCK_OFFSETS[i] : 0u)
            << "entry " << i;
    }
    static_assert(vboard::BLOCK_HEADER_SIZE == sizeof(ConfigBlockHeader));
    for (uint32_t i = 0; i < CONFIG_BLOCK_COUNT; ++i) {
        ConfigBlockHeader block;
        // The header is copied into a local because a block may start at an odd offset, as block 1
        // does at 381.
        std::memcpy(&block, bytes + BLOCK_OFFSETS[i], sizeof(block));
        EXPECT_EQ(block.Id, ConfigBlockTable[i].Id);
        EXPECT_EQ(block.Revision, ConfigBlockTable[i].Revision);
        EXPECT_EQ(block.Size, ConfigBlockTable[i].Size);
    }
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(bytes[i], 0) << "reserved header byte " << i;
    }
    EXPECT_EQ(bytes[0x12], 0);
    EXPECT_EQ(bytes[0x13], 0);
    // Block 9 ends at 1269 + 28 = 1297, so these four bytes belong to no block and must remain
    // zero.
    for (uint32_t i = 1297; i < 1301; ++i) {
        EXPECT_EQ(bytes[i], 0) << "unused tail byte " << i;
    }
}

TEST(CreateMemoryPolicy, NoPoolNoRecord) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.faults.failAllocation = 1;
    PolicyBoard board(scenario);
    // The marker must survive: a failed creation does not touch the caller's pointer, so callers
    // cannot rely on it being set to null.
    MemoryPolicy* policy = reinterpret_cast<MemoryPolicy*>(0x1234);
    EXPECT_EQ(CreateMemoryPolicy(&policy), STATUS_OUT_OF_RESOURCES);
    EXPECT_EQ(policy, reinterpret_cast<MemoryPolicy*>(0x1234));
}

struct LookupCase {
    uint16_t id;
    StatusCode status;
};

TEST(GetConfigBlock, FindsPresentIdsAndRefusesOthers) {
    PolicyBoard board;
    MemoryPolicyRecord* record = board.Create();
    // The refusals fall into two kinds. Ids 10 and 63 are acceptable but no block has them, so
    // they are not found; from 64 upwards the id itself is invalid. The pair 63 and 64 pins that
    // boundary.
    const LookupCase cases[] = {
        {0, STATUS_SUCCESS},
        {5, STATUS_SUCCESS},
        {9, STATUS_SUCCESS},
        {10, STATUS_NOT_FOUND},
        {63, STATUS_NOT_FOUND},
        {64, STATUS_INVALID_PARAMETER},
        {0xFFFF, STATUS_INVALID_PARAMETER},
    };
    for (const LookupCase& c : cases) {
        void* block = reinterpret_cast<void*>(0x5678);
        EXPECT_EQ(GetConfigBlock(&record->Header, c.id, &block), c.status) << c.id;
        if (c.status == STATUS_SUCCESS) {
            // The result points into the record itself, so a write through it changes the policy.
            EXPECT_EQ(block, reinterpret_cast<uint8_t*>(record) + BLOCK_OFFSETS[c.id]) << c.id;
        } else {
            EXPECT_EQ(block, reinterpret_cast<void*>(0x5678)) << c.id << ": out left alone";
        }
    }
}

TEST(GetConfigBlock, Block9IsAllZeroButItsHeader) {
    PolicyBoard board;
    MemoryPolicyRecord* record = board.Create();
    void* found = nullptr;
    ASSERT_EQ(GetConfigBlock(&record->Header, 9, &found), STATUS_SUCCESS);
    const auto* bytes = static_cast<const uint8_t*>(found);
    // Id 9, revision 1 and size 28, each a 16-bit value with the low byte first.
    const uint8_t header[] = {9, 0, 1, 0, 28, 0};
    EXPECT_EQ(std::memcmp(bytes, header, sizeof(header)), 0);
    for (uint32_t i = sizeof(header); i < 28; ++i) {
        EXPECT_EQ(bytes[i], 0) << "block 9 +" << i;
    }
}

TEST(LoadConfigBlockDefaults, IdsAboveEightHaveNone) {
    PoweredBoard powered;
    // Larger than the 28 bytes of block 9 and zeroed, so defaults wrongly written for these ids
    // would show in the comparison at the end.
    std::array<uint8_t, 32> block{};
    // Block 9 is present in the policy even though it has no defaults, so this status does not
    // mean that the id is absent from the directory.
    EXPECT_EQ(LoadConfigBlockDefaults(block.data(), 9), STATUS_NOT_FOUND);
    EXPECT_EQ(LoadConfigBlockDefaults(block.data(), 40), STATUS_NOT_FOUND);
    EXPECT_EQ(block, (std::array<uint8_t, 32>{}));
}

// The values that depend on neither the processor nor the host bridge.
TEST(LoadConfigBlockDefaults, FixedValuesOfEveryBlock) {
    PolicyBoard board;
    MemoryPolicyRecord* r = board.Create();
    // Block 0's fields the memory code reads itself, where it reads them.
    const uint8_t* block0 = BlockAsTheMemoryCodeFindsIt(r, vboard::BLOCK_PLATFORM);
    ASSERT_NE(block0, nullptr);
    EXPECT_EQ(Word(block0, vboard::BLOCK0_MCH_BASE), 0xFED10000u);
    EXPECT_EQ(block0[vboard::BLOCK0_SPD_ADDRESSES], 0);
    EXPECT_EQ(r->Block0.WindowBase14, 0xFED18000u);
    EXPECT_EQ(r->Block0.WindowBase18, 0xFED19000u);
    EXPECT_EQ(r->Block0.SmbusIoBase, 0xEFA0u);
    EXPECT_EQ(r->Block0.WindowBase20, 0xFED84000u);
    EXPECT_EQ(r->Block0.Size24, 0x00400000u);
    EXPECT_EQ(r->Block0.WindowBase28, 0xFED80000u);
    EXPECT_EQ(r->Block0.Word34, 300);
    EXPECT_EQ(r->Block0.Word36, 100);
    EXPECT_EQ(r->Block0.Byte3C, 1);
    // The vendor id sits in the low half and the device id in the high half, the order of the
    // first PCI configuration word: 0x8086, then 0x2015.
    EXPECT_EQ(r->Block0.PciVendorDevice, 0x20158086u);
    EXPECT_EQ(r->Block0.Word5C, 0x80000000u);
    EXPECT_EQ(r->Block0.Word60, 0xC0000000u);

    const uint8_t block1Arrays[] = {4, 4, 4, 4, 7, 7, 7, 7, 2, 2, 2, 2};
    EXPECT_EQ(std::memcmp(r->Block1.Bytes14, block1Arrays, sizeof(block1Arrays)), 0);
    EXPECT_EQ(r->Block1.Flags0C, 0x09200AB8u);
    EXPECT_EQ(r->Block1.PciePowerManagement, 2u);
    EXPECT_EQ(r->Block1.Bytes24[1], 3);
    // This and the next three checks look at the ends of neighbouring arrays, where a fill that
    // runs one element short or long would show.
    EXPECT_EQ(r->Block1.Bytes26[15], 7);
    EXPECT_EQ(r->Block1.Bytes36[0], 7);
    EXPECT_EQ(r->Block1.Bytes46[15], 2);
    EXPECT_EQ(r->Block1.Bytes56[0], 0);
    EXPECT_EQ(r->Block1.Word5E, 3000);
    EXPECT_EQ(r->Block1.Word62, 10000);
    EXPECT_EQ(r->Block1.Word6C, 0x01050016u);
    EXPECT_EQ(r->Block1.Byte78, 1);
    EXPECT_EQ(r->Block1.Bytes83[2], 0xFF);
    EXPECT_EQ(r->Block1.Bytes88[2], 75);
    EXPECT_EQ(r->Block1.Words8E[2], 3);

    EXPECT_EQ(r->Block2.Flags08, 0x1301033Fu);
    EXPECT_EQ(r->Block2.Word0C, 3);
    EXPECT_EQ(r->Block2.Word10, 0xDF000000u);
    EXPECT_EQ(r->Block2.Word20, 0xC0000000u);

    EXPECT_EQ(r->Block4.Flags08, 1u);
    EXPECT_EQ(r->Block4.Flags48, 0x73FFDFFEu);
    EXPECT_EQ(r->Block4.ClockHz, 100000000u);
    EXPECT_EQ(r->Block4.Flags68, 0x5Cu);
    EXPECT_EQ(r->Block4.Bytes76[15], 0xFF);
    EXPECT_EQ(r->Block4.Bytes76[16], 0) << "only 16 of the 36 bytes have a default";
    EXPECT_EQ(r->Block4.WordC0, 0x0CFC0CF8u);
    EXPECT_EQ(r->Block4.ByteC4, 0xAA);
    EXPECT_EQ(r->Block4.ByteC6, 0);
    EXPECT_EQ(r->Block4.WordCC, 280);
    EXPECT_EQ(r->Block4.ByteD6, 11);
    EXPECT_EQ(r->Block4.ByteF4, 1);

    EXPECT_EQ(r->Block5.MemorySize, 0x13000000u);
    EXPECT_EQ(r->Block5.Byte10C, 3);
    EXPECT_EQ(r->Block5.Flags108, 0u);
    EXPECT_EQ(r->Block6.Flags08, 1u);
    EXPECT_EQ(r->Block7.Flags08, 1u);
    EXPECT_EQ(r->Block8.Flags08, 0u);
    EXPECT_EQ(r->Block8.WindowBase0C, 0xFED90000u);
    EXPECT_EQ(r->Block8.WindowBase10, 0xFED91000u);
}

// One processor and host bridge pair with the three flag words it must produce. The low four bits
// of `cpuidEax` are the stepping, so 0x000506E1 is stepping 1 of the same model as 0x000506E0.
struct ProcessorCase {
    uint32_t cpuidEax;
    uint16_t hostBridge;
    uint32_t block0Flags38;
    uint32_t block1Flags08;
    uint32_t block4Flags64;
};

// Block 4 +0x64 before the processor and host bridge add to it.
constexpr uint32_t FLAGS64 = 0xA3606230;
// In the cases below, bit 30 goes with the mobile processors and bit 26 with host bridges 0x1904,
// 0x590C, 0x1924, 0x190C and 0x5904. Bit 2 is left out for mobile stepping 1 and desktop stepping
// 0. None of them is set in FLAGS64, so with all three the word becomes 0xE7606234.
constexpr uint32_t BIT2 = 1u << 2, BIT26 = 1u << 26, BIT30 = 1u << 30;

TEST(LoadConfigBlockDefaults, ProcessorAndHostBridgeChooseFlagWords) {
    const ProcessorCase cases[] = {
        // Mobile stepping 2: block 0 +0x38 stays 0.
        {0x000406E2, 0x1910, 0, 0x0002A88A, FLAGS64 | BIT30 | BIT2},
        // Mobile stepping 1 is early: no bit 2.
        {0x000406E1, 0x1910, 0x200, 0x0002A88A, FLAGS64 | BIT30},
        {0x000406E3, 0x1904, 0x200, 0x0002A882, FLAGS64 | BIT30 | BIT2 | BIT26},
        // Desktop up to stepping 2 meets both conditions of block 1 +0x08: the narrower wins.
        {0x000506E1, 0x5910, 0x200, 0x00AAA88A, FLAGS64 | BIT2},
        {0x000506E0, 0x590C, 0x200, 0x00AAA88A, FLAGS64 | BIT26},
        {0x000506E2, 0x1924, 0x200, 0x00AAA88A, FLAGS64 | BIT2 | BIT26},
        {0x000506E3, 0x191F, 0x200, 0x0002A882, FLAGS64 | BIT2},
        // The extended family and model count; the processor type bits do not.
        {0x000306E2, 0x190C, 0x200, 0x0002A882, FLAGS64 | BIT2 | BIT26},
        {0x000416E2, 0x5904, 0, 0x0002A88A, FLAGS64 | BIT30 | BIT2 | BIT26},
    };
    for (const ProcessorCase& c : cases) {
        // Each case needs a fresh board, because the processor and host bridge must be in place
        // before its policy is created.
        PolicyBoard board;
        board.SetProcessor(c.cpuidEax);
        board.SetHostBridge(c.hostBridge);
        MemoryPolicyRecord* r = board.Create();
        SCOPED_TRACE(testing::Message() << std::hex << c.cpuidEax << " " << c.hostBridge);
        EXPECT_EQ(r->Block0.Flags38, c.block0Flags38);
        EXPECT_EQ(r->Block1.Flags08, c.block1Flags08);
        EXPECT_EQ(r->Block4.Flags64, c.block4Flags64);
    }
}

TEST(LoadConfigBlockDefaults, Block5BuffersHoldTheDefaultDescription) {
    PolicyBoard board;
    MemoryPolicyRecord* r = board.Create();
    const MemoryConfigBlock5& b = r->Block5;
    ASSERT_NE(b.SpdData, nullptr);
    ASSERT_NE(b.DqByteMapData, nullptr);
    ASSERT_NE(b.DqsMapData, nullptr);
    ASSERT_NE(b.Rcomp, nullptr);
    // The expected buffer starts as zeros and receives the 128-byte image twice, at 0 and at 1024.
    // Comparing the full size therefore also proves that everything between and after the copies
    // is zero.
    std::vector<uint8_t> spd(SPD_DATA_SIZE, 0);
    std::memcpy(spd.data(), BUILTIN_SPD_IMAGE.Bytes, 128);
    std::memcpy(spd.data() + 1024, BUILTIN_SPD_IMAGE.Bytes, 128);
    EXPECT_EQ(std::vector<uint8_t>(b.SpdData, b.SpdData + SPD_DATA_SIZE), spd);
    // The comparison above takes its bytes from the same image as the code, so it would not notice
    // a changed image; these literal bytes do.
    const uint8_t spdHead[] = {0x91, 0x20, 0xF1, 0x03, 0x04, 0x11, 0x05, 0x0B};
    EXPECT_EQ(std::memcmp(b.SpdData + 1024, spdHead, sizeof(spdHead)), 0);
    const uint8_t dq[] = {0x0F, 0xF0, 0x00, 0xF0, 0x0F, 0xF0, 0x0F, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                          0x33, 0xCC, 0x00, 0xCC, 0x33, 0xCC, 0x33, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    EXPECT_EQ(std::memcmp(b.DqByteMapData, dq, sizeof(dq)), 0);
    // Two groups of eight, each holding the numbers 0 to 7 exactly once.
    const uint8_t dqs[] = {0, 1, 3, 2, 4, 5, 6, 7, 1, 0, 4, 5, 2, 3, 6, 7};
    EXPECT_EQ(std::memcmp(b.DqsMapData, dqs, sizeof(dqs)), 0);
    // Eight 16-bit values with the low byte first: 200, 81 and 162, then 100, 40, 40, 23 and 40.
    const uint8_t rcomp[] = {200, 0, 81, 0, 162, 0, 100, 0, 40, 0, 40, 0, 23, 0, 40, 0};
    EXPECT_EQ(std::memcmp(b.Rcomp, rcomp, sizeof(rcomp)), 0);
}

// The memory code calls its services by their place in block 5's table; the module's own copy
// routine, MemCopy, serves CopyMem.
std::string_view ModuleFunctionServing(std::string_view service) {
    return service == "CopyMem" ? "MemCopy" : service;
}

TEST(LoadConfigBlockDefaults, CallbackTableNamesEachServiceInOrder) {
    PolicyBoard board;
    const uint8_t* block5 = BlockAsTheMemoryCodeFindsIt(board.Create(), vboard::BLOCK_CALLBACKS);
    ASSERT_NE(block5, nullptr);
    // The loop is bounded by the service list, so the two counts must agree or part of the table
    // would go unchecked.
    static_assert(vboard::MEMORY_SERVICES.size() == MEMORY_INIT_CALLBACK_COUNT);
    for (uint32_t i = 0; i < vboard::MEMORY_SERVICES.size(); ++i) {
        // Each entry is a 32-bit function address, so entry 3 lies 12 bytes into the table.
        // Turning the address back into a name catches two services that have changed places.
        const uint32_t at = vboard::BLOCK5_CALLBACKS + 4 * i;
        EXPECT_EQ(vboard::ModuleFunctionName(Word(block5, at)),
                  ModuleFunctionServing(vboard::MEMORY_SERVICES[i]))
            << "block 5 +0x" << std::hex << at;
    }
    EXPECT_EQ(Word(block5, vboard::BLOCK5_DEBUG_HOOK), 0u) << "the memory code installs its own";
}

TEST(LoadConfigBlockDefaults, Block5BufferPoolExhaustedLeavesTheRestZero) {
    // Allocation 1 is the record, 2 to 5 the SPD, DQ, DQS and Rcomp buffers.
    vboard::Scenario scenario = vboard::DefaultScenario();
    // The record and the SPD buffer are obtained, then the DQ buffer fails. Creation still reports
    // success, so whoever uses the policy has to check the block 5 pointers separately.
    scenario.faults.failAllocation = 3;
    PolicyBoard board(scenario);
    MemoryPolicyRecord* r = board.Create();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->Block5.SpdData, nullptr);
    EXPECT_EQ(r->Block5.DqByteMapData, nullptr);
    EXPECT_EQ(r->Block5.DqsMapData, nullptr);
    EXPECT_EQ(r->Block5.Rcomp, nullptr);
    const MemoryInitCallbacks zero{};
    // The services and the memory size are missing too, although neither needs a buffer: one
    // failed allocation leaves the whole remainder of block 5 without defaults.
    EXPECT_EQ(std::memcmp(&r->Block5.Callbacks, &zero, sizeof(zero)), 0);
    EXPECT_EQ(r->Block5.MemorySize, 0u);
    // The buffer was allocated but not filled, so a non-null SpdData does not by itself mean that
    // the SPD image is there.
    EXPECT_EQ(r->Block5.SpdData[0], 0) << "the SPD buffer stays zero-filled";
    // The blocks after block 5 still receive their defaults.
    EXPECT_EQ(r->Header.BlockCount, 10);
    EXPECT_EQ(r->Block8.WindowBase0C, 0xFED90000u);
}

} // namespace
