// What the memory-initialisation services answer when the platform is not as the memory code
// expects: the MCH window unassigned in the middle of a PCU mailbox command, mailbox registers
// that move between the two readings, null pointers handed to the mailboxes, checkpoints and
// the debug hook without a memory policy or a window, an SPD read without a buffer, and a TSC
// ratio of 0.
#include "PoweredBoard.h"
#include "core/PeiServicesHelpers.h"
#include "devices/BoardModels.h"
#include "memory/ConfigBlocks.h"
#include "memory/MemoryInitServices.h"
#include "memory/MemoryPolicy.h"
#include "memory/SpdRead.h"
#include "pi/Guids.h"
#include "policy/SiliconPolicies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::TraceRecord;

constexpr uint32_t MCH_BASE_REGISTER = 0xE0000000 + HOST_BRIDGE_MCH_BASE;

bool ReachesBelowTheWindow(const std::vector<TraceRecord>& accesses) {
    return std::any_of(accesses.begin(), accesses.end(), [](const TraceRecord& r) {
        return r.kind == AccessKind::Mem && r.address < 0x10000;
    });
}

// The host bridge stops decoding the MCH window right after the module's `accesses`-th memory
// access (0: before the first), as if something reprogrammed it between two accesses of one
// command. Accesses relative to the old base then reach nothing: reads are all ones.
void UnassignWindowAfter(PoweredBoard& powered, uint32_t accesses) {
    vboard::HostBridge& bridge = powered.board.models().hostBridge();
    if (accesses == 0) {
        bridge.MmioWrite(HOST_BRIDGE_MCH_BASE, 32, 0);
        return;
    }
    powered.board.trace().SetSink([&bridge, accesses, seen = 0u](const TraceRecord& r) mutable {
        if (r.kind == AccessKind::Mem && ++seen == accesses) {
            bridge.MmioWrite(HOST_BRIDGE_MCH_BASE, 32, 0);
        }
    });
}

std::vector<TraceRecord> MemoryAccesses(const std::vector<TraceRecord>& accesses) {
    std::vector<TraceRecord> memory;
    std::copy_if(accesses.begin(), accesses.end(), std::back_inserter(memory),
                 [](const TraceRecord& r) { return r.kind == AccessKind::Mem; });
    return memory;
}

struct PcuCommand {
    const char* name;
    StatusCode (*run)(uint32_t* data, uint32_t* completion);
};

const PcuCommand PCU_COMMANDS[] = {
    {"write",
     [](uint32_t*, uint32_t* completion) {
         return MailboxWrite(MAILBOX_PCU, 0x0A05, 0x1234, completion);
     }},
    {"read",
     [](uint32_t* data, uint32_t* completion) {
         return MailboxRead(MAILBOX_PCU, 0x0A05, data, completion);
     }},
};

// The PCU mailbox reads the window base before each of its register accesses. Wherever in a
// command the window goes away, the command ends with STATUS_UNSUPPORTED at its next look at the
// base, writes nothing through its pointers and never reaches the registers' offsets from base
// 0; it succeeds only when it does not look at the base again.
TEST(PcuMailbox, AWindowUnassignedAnywhereInACommandEndsItAtTheNextLookAtTheBase) {
    for (const PcuCommand& command : PCU_COMMANDS) {
        std::vector<TraceRecord> undisturbed;
        {
            PoweredBoard powered;
            (void)MailboxWaitReady(MAILBOX_PCU); // as below
            const uint64_t start = powered.AccessCount();
            uint32_t data = 0;
            uint32_t completion = 0;
            ASSERT_EQ(command.run(&data, &completion), STATUS_SUCCESS) << command.name;
            undisturbed = MemoryAccesses(powered.AccessesFrom(start));
        }
        uint32_t lastBaseRead = 0; // 1-based, among the memory accesses
        for (uint32_t i = 0; i < undisturbed.size(); ++i) {
            lastBaseRead = undisturbed[i].address == MCH_BASE_REGISTER ? i + 1 : lastBaseRead;
        }
        ASSERT_GT(lastBaseRead, 4u) << "each register access follows a base read";

        for (uint32_t after = 0; after <= undisturbed.size(); ++after) {
            SCOPED_TRACE(testing::Message() << command.name << ", window gone after " << after
                                            << " of " << undisturbed.size() << " accesses");
            PoweredBoard powered;
            // The wait's first stall measures the TSC against the PM timer; do it beforehand.
            (void)MailboxWaitReady(MAILBOX_PCU);
            UnassignWindowAfter(powered, after);
            const uint64_t start = powered.AccessCount();
            uint32_t data = 0xDDDDDDDD;
            uint32_t completion = 0xCCCCCCCC;
            const StatusCode status = command.run(&data, &completion);
            const auto accesses = MemoryAccesses(powered.AccessesFrom(start));
            EXPECT_FALSE(ReachesBelowTheWindow(accesses));
            if (after >= lastBaseRead) {
                EXPECT_EQ(status, STATUS_SUCCESS);
                continue;
            }
            EXPECT_EQ(status, STATUS_UNSUPPORTED);
            ASSERT_FALSE(accesses.empty());
            EXPECT_EQ(accesses.back().address, MCH_BASE_REGISTER) << "ended at the base read";
            EXPECT_EQ(accesses.back().value, 0u);
            EXPECT_EQ(completion, 0xCCCCCCCCu) << "left unwritten";
            EXPECT_EQ(data, 0xDDDDDDDDu) << "left unwritten";
        }
    }
}

struct ReadingsCase {
    bool interfaceMoves; // between the two readings
    bool dataMoves;
    StatusCode status;
};

// An answer counts when either of the two register pairs held still between the readings.
TEST(PcuMailbox, AReadingCountsWhenEitherRegisterHeldStill) {
    const ReadingsCase cases[] = {
        {false, false, STATUS_SUCCESS},
        {true, false, STATUS_SUCCESS},
        {false, true, STATUS_SUCCESS},
        {true, true, STATUS_INVALID_PARAMETER},
    };
    constexpr uint32_t DATA_REGISTER = 0xFED10000 + PCU_MAILBOX_DATA;
    for (const ReadingsCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "interface moves " << c.interfaceMoves << ", data moves " << c.dataMoves);
        PoweredBoard powered;
        vboard::MchRegisters& mch = powered.board.models().hostBridge().mch();
        // The first data-register read is the first reading's; move what the second one sees.
        std::optional<uint64_t> firstData;
        powered.board.trace().SetSink([&](const TraceRecord& r) {
            if (firstData || r.kind != AccessKind::Mem || r.address != DATA_REGISTER) {
                return;
            }
            firstData = r.value;
            if (c.interfaceMoves) {
                mch.Set(PCU_MAILBOX_INTERFACE, 32, mch.Get(PCU_MAILBOX_INTERFACE, 32) ^ 0x100);
            }
            if (c.dataMoves) {
                mch.Set(PCU_MAILBOX_DATA, 32, mch.Get(PCU_MAILBOX_DATA, 32) ^ 0x5555);
            }
        });
        uint32_t data = 0xDDDDDDDD;
        uint32_t completion = 0xCCCCCCCC;
        EXPECT_EQ(MailboxRead(MAILBOX_PCU, 0x0A05, &data, &completion), c.status);
        if (c.status == STATUS_SUCCESS) {
            // The command word with completion code 0, as the first reading saw it.
            EXPECT_EQ(completion, 0x00000A00u);
            ASSERT_TRUE(firstData.has_value());
            EXPECT_EQ(data, *firstData) << "the first reading's data word";
        } else {
            EXPECT_EQ(completion, 0xCCCCCCCCu);
            EXPECT_EQ(data, 0xDDDDDDDDu);
        }
    }
}

struct NullPointerCase {
    bool withData;
    bool withCompletion;
    uint32_t sentData; // the low half of the MSR 0x150 command
};

TEST(Msr150Mailbox, ANullDataPointerSendsZeroAndNullPointersAreNotWrittenThrough) {
    const NullPointerCase cases[] = {
        {true, true, 0x00C0FFEE},
        {false, true, 0},
        {true, false, 0x00C0FFEE},
        {false, false, 0},
    };
    for (const NullPointerCase& c : cases) {
        PoweredBoard powered;
        uint32_t data = 0x00C0FFEE;
        uint32_t completion = 0xCCCCCCCC;
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(MailboxRead(MAILBOX_MSR150, 0x1C, c.withData ? &data : nullptr,
                              c.withCompletion ? &completion : nullptr),
                  STATUS_SUCCESS);
        std::optional<uint64_t> command;
        for (const TraceRecord& r : powered.AccessesFrom(start)) {
            if (r.kind == AccessKind::Msr && r.dir == AccessDir::Write &&
                r.address == MSR_OC_MAILBOX) {
                command = r.value;
            }
        }
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(*command, uint64_t{0x1C | MAILBOX_RUN_BUSY} << 32 | c.sentData)
            << "data " << c.withData << " completion " << c.withCompletion;
        if (c.withCompletion) {
            EXPECT_EQ(completion, 0u);
        }
    }
}

// A board with the silicon policies installed, block 0's MchBase set to `mchBase` if given.
struct CheckpointBoard : PoweredBoard {
    CheckpointBoard(bool policy, std::optional<uint32_t> mchBase) {
        if (!policy) {
            return;
        }
        session->modules().InstallVariablePpi();
        EXPECT_EQ(InstallSiliconPolicies(), STATUS_SUCCESS);
        void* ppi = nullptr;
        EXPECT_EQ(PeiLocatePpi(&MEMORY_POLICY_PPI_GUID, &ppi), STATUS_SUCCESS);
        EXPECT_EQ(GetConfigBlock(static_cast<MemoryPolicy*>(ppi), 0, &block0_), STATUS_SUCCESS);
        EXPECT_EQ(GetConfigBlock(static_cast<MemoryPolicy*>(ppi), 5, &block5_), STATUS_SUCCESS);
        if (mchBase && block0_ != nullptr) {
            static_cast<MemoryConfigBlock0*>(block0_)->MchBase = *mchBase;
        }
    }
    MemoryConfigBlock5* Block5() { return static_cast<MemoryConfigBlock5*>(block5_); }

private:
    void* block0_ = nullptr;
    void* block5_ = nullptr;
};

struct CheckpointCase {
    const char* name;
    bool policy;
    std::optional<uint32_t> mchBase;
    uint32_t status;
    std::optional<uint32_t> registerAt; // where the 16-bit MMIO write of the code lands
};

constexpr uint16_t CHECKPOINT = 0xB7C3;

const CheckpointCase CHECKPOINT_CASES[] = {
    {"TheWindowOfBlockZero", true, std::nullopt, CHECKPOINT, 0xFED10000 + MCH_CHECKPOINT},
    {"AMovedWindow", true, 0xFEB00000, CHECKPOINT, 0xFEB00000 + MCH_CHECKPOINT},
    // Block 0 without a window: the write would land at 0x5428 in memory.
    {"NoWindow", true, 0, STATUS_UNSUPPORTED, std::nullopt},
    {"NoMemoryPolicy", false, std::nullopt, STATUS_NOT_FOUND, std::nullopt},
};

class ReportCheckpointFor : public testing::TestWithParam<CheckpointCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, ReportCheckpointFor, testing::ValuesIn(CHECKPOINT_CASES),
                         [](const auto& info) { return info.param.name; });

TEST_P(ReportCheckpointFor, KeepsTheCodeShowsItOnThePortsAndWritesItWhereThereIsAWindow) {
    const CheckpointCase& c = GetParam();
    CheckpointBoard powered(c.policy, c.mchBase);
    std::vector<uint8_t> context(CONTEXT_LAST_CHECKPOINT + 2, 0);
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(ReportCheckpoint(context.data(), 0x5A5A0000u | CHECKPOINT), c.status);

    uint16_t kept = 0;
    std::memcpy(&kept, &context[CONTEXT_LAST_CHECKPOINT], sizeof(kept));
    EXPECT_EQ(kept, CHECKPOINT) << "the context keeps the 16-bit code in every case";
    std::vector<std::pair<uint32_t, uint64_t>> ports;
    std::vector<TraceRecord> memoryWrites;
    for (const TraceRecord& r : powered.AccessesFrom(start)) {
        if (r.kind == AccessKind::Io && r.dir == AccessDir::Write) {
            ports.emplace_back(r.address, r.value);
        } else if (r.kind == AccessKind::Mem && r.dir == AccessDir::Write) {
            memoryWrites.push_back(r);
        }
    }
    const std::vector<std::pair<uint32_t, uint64_t>> highThenLow = {{0x81, 0xB7}, {0x80, 0xC3}};
    EXPECT_EQ(ports, highThenLow);
    if (c.registerAt) {
        ASSERT_EQ(memoryWrites.size(), 1u);
        EXPECT_EQ(memoryWrites[0].address, *c.registerAt);
        EXPECT_EQ(memoryWrites[0].width, 16);
        EXPECT_EQ(memoryWrites[0].value, CHECKPOINT);
    } else {
        EXPECT_TRUE(memoryWrites.empty());
    }
}

// The memory code's own debug function, as DebugHook calls it.
void* g_hookContext = nullptr;
uint32_t g_hookCalls = 0;
void RecordHookCall(void* context) {
    g_hookContext = context;
    ++g_hookCalls;
}

struct DebugHookCase {
    bool policy;
    bool hook;
    uint32_t code;
    bool called;
};

TEST(DebugHook, CallsTheMemoryCodesFunctionOnlyAtItsCheckpointAndAnswersZero) {
    const DebugHookCase cases[] = {
        {true, true, DEBUG_HOOK_CHECKPOINT, true},
        {true, true, 0x44, false},
        {true, false, DEBUG_HOOK_CHECKPOINT, false},
        {false, true, DEBUG_HOOK_CHECKPOINT, false},
    };
    for (const DebugHookCase& c : cases) {
        CheckpointBoard powered(c.policy, std::nullopt);
        if (c.policy) {
            powered.Block5()->DebugHookFunction =
                c.hook ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&RecordHookCall)) : 0;
        }
        g_hookCalls = 0;
        g_hookContext = nullptr;
        uint8_t context[16] = {};
        EXPECT_EQ(DebugHook(context, c.code), 0u);
        EXPECT_EQ(g_hookCalls, c.called ? 1u : 0u) << "policy " << c.policy << " code " << c.code;
        EXPECT_EQ(g_hookContext, c.called ? static_cast<void*>(context) : nullptr);
    }
}

TEST(ReadSpd, WithoutABufferReadsNothingAndAnswersZero) {
    PoweredBoard powered;
    const SpdRangeEntry table[] = {{0, 127, 0xFF, {}}};
    const uint64_t start = powered.AccessCount();
    EXPECT_EQ(
        ReadSpd(0, 0xA0, nullptr, table, sizeof(table), table, sizeof(table), table, sizeof(table)),
        0u);
    EXPECT_EQ(powered.AccessCount(), start) << "no SMBus transaction";
}

TEST(GetElapsedMilliseconds, DividesTheTscByTheRatioTimes100000AndAnswersZeroForNoRatio) {
    for (const uint32_t ratio : {0u, 1u, 24u, 255u}) {
        PoweredBoard powered;
        const uint64_t platformInfo = powered.board.bus().ReadMsr(MSR_PLATFORM_INFO);
        powered.board.bus().SetMsr(MSR_PLATFORM_INFO,
                                   (platformInfo & ~0xFF00ull) | uint64_t{ratio} << 8);
        const uint64_t start = powered.AccessCount();
        const uint64_t elapsed = GetElapsedMilliseconds();
        std::optional<uint64_t> tsc;
        for (const TraceRecord& r : powered.AccessesFrom(start)) {
            if (r.kind == AccessKind::Tsc) {
                tsc = r.value;
            }
        }
        if (ratio == 0) {
            EXPECT_EQ(elapsed, 0u);
            EXPECT_FALSE(tsc.has_value()) << "nothing to divide by, so no counter read";
            continue;
        }
        ASSERT_TRUE(tsc.has_value()) << ratio;
        EXPECT_GT(*tsc, 0u);
        EXPECT_EQ(elapsed, *tsc / (ratio * 100000ull)) << ratio;
    }
}

} // namespace
