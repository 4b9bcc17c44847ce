// Faulty guest routines end the call with a GuestDefect that names the instruction and its
// function, instead of crashing the host or hanging it.
#include "guest/GuestDefect.h"
#include "image/ImageTestBoard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace vboard::image_test {
namespace {

using ::testing::HasSubstr;

std::string Hex(uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

struct DefectCase {
    const char* name;
    const char* routine;
    std::vector<uint32_t> args;
    std::string message;
    bool atRoutine; // the faulting instruction lies in the routine itself
};

void PrintTo(const DefectCase& defect, std::ostream* out) {
    *out << defect.name;
}

const DefectCase DEFECTS[] = {
    {"FlashWrite", "guest::WriteOwnFlash", {1}, "write to the module's flash at 0x1000", true},
    {"NullRead",
     "guest::ReadMemory",
     {0x10},
     "read of unmapped guest memory at 0x00000010 (4 bytes)",
     true},
    {"UnmappedWrite",
     "guest::WriteMemory",
     {0x00200000, 5},
     "write of unmapped guest memory at 0x00200000 (4 bytes)",
     true},
    {"ServicesWrite",
     "guest::WriteMemory",
     {0xFEFF0000, 5},
     "write to board services at 0xFEFF0000, which does not allow it",
     true},
    {"JumpToUnmapped",
     "guest::CallAddress",
     {0x00300000},
     "jump to unmapped guest memory at 0x00300000",
     false},
    {"JumpToRam",
     "guest::CallAddress",
     {SCRATCH_BASE},
     "execution of scratch at 0x00100000, which holds no code",
     false},
    {"InvalidInstruction", "guest::InvalidInstruction", {}, "invalid instruction 0F 0B", true},
    {"DivideByZero", "guest::Divide", {7, 0}, "processor exception 0 (divide error)", true},
    {"Halt", "guest::Halt", {}, "the processor halted (HLT)", true},
    {"StackOverflow",
     "guest::Recurse",
     {1000},
     "stack overflow: the stack grew out of the cache-as-ram region at 0xFEF00000",
     true},
};

class ImageDefect : public ::testing::TestWithParam<DefectCase> {};

TEST_P(ImageDefect, EndsTheCallNamingTheInstruction) {
    const DefectCase& defect = GetParam();
    ImageTestBoard board;
    try {
        board.Call(defect.routine, defect.args);
        FAIL() << "no defect reported";
    } catch (const GuestDefect& reported) {
        EXPECT_THAT(reported.what(), HasSubstr(defect.message));
        if (defect.atRoutine) {
            EXPECT_EQ(reported.function(), defect.routine);
            EXPECT_EQ(board.map.FunctionAt(reported.address()), defect.routine);
            EXPECT_THAT(reported.what(), HasSubstr("(instruction at " + Hex(reported.address()) +
                                                   " in " + defect.routine + ")"));
        } else {
            EXPECT_EQ(reported.function(), "");
            EXPECT_EQ(reported.address(), defect.args[0]);
        }
    }
    EXPECT_EQ(board.trace.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Defects, ImageDefect, ::testing::ValuesIn(DEFECTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDefect, LoopTheBoardNeverReleasesEndsAtTheInstructionBudget) {
    ImageGuestOptions options;
    options.instructionBudget = 100'000;
    ImageTestBoard board(options);
    const uint32_t spin = board.Routine("guest::SpinUntilSet");
    try {
        board.Call("guest::SpinUntilSet", {SCRATCH_BASE});
        FAIL() << "the loop was not stopped";
    } catch (const GuestDefect& reported) {
        EXPECT_THAT(reported.what(), HasSubstr("the call of " + Hex(spin) +
                                               " in guest::SpinUntilSet did not return within "
                                               "100000 instructions without a hardware access"));
        EXPECT_THAT(reported.function(), ::testing::AnyOf("guest::SpinUntilSet", "CpuPause"));
    }
    EXPECT_GT(*board.guest->Stats().instructions, 100'000u);

    // Released, the same loop returns well within the budget.
    board.guest->Write<uint32_t>(SCRATCH_BASE, 1);
    EXPECT_NO_THROW(board.Call("guest::SpinUntilSet", {SCRATCH_BASE}));
}

TEST(ImageDefect, PollingTheHardwareIsNotHeldToTheBudget) {
    ImageGuestOptions options;
    options.instructionBudget = 100'000;
    ImageTestBoard board(options);
    const uint32_t reads = 50'000; // several times the budget in instructions
    EXPECT_NO_THROW(board.Call("guest::PollPort", {0x61, reads}));
    EXPECT_GT(*board.guest->Stats().instructions, 100'000u);
    EXPECT_EQ(board.trace.Count(), reads);
}

// The board may decode a register block after the guest was made (a base address the module
// programmed): the first access maps it.
// Device memory that no model decodes answers with all ones, as on the board and on the host
// build; memory below the device range that nothing maps stays a defect (see the table).
TEST(ImageDefect, UndecodedDeviceMemoryReadsAllOnesAndIsMarkedUnclaimed) {
    ImageTestBoard board;
    EXPECT_EQ(board.Call("guest::ReadMemory", {0xFED50000}), 0xFFFFFFFFu);
    board.Call("guest::WriteMemory", {0xE1230000, 5});
    ASSERT_EQ(board.trace.Count(), 2u);
    for (const TraceRecord& record : board.trace.Records()) {
        EXPECT_TRUE(record.unclaimed) << std::hex << record.address;
    }
    EXPECT_EQ(board.trace.Records()[0].address, 0xFED50000u);
    EXPECT_EQ(board.trace.Records()[1].address, 0xE1230000u);
}

TEST(ImageDefect, BlockDecodedAfterTheGuestStartedIsNoDefect) {
    ImageTestBoard board;
    TestRegisters late;
    board.bus.MapMmio(0xFED50000, 0x1000, late);
    EXPECT_EQ(board.Call("guest::ReadMemory", {0xFED50004}),
              static_cast<uint32_t>(TestRegisters::Pattern(4)));
    ASSERT_EQ(board.trace.Count(), 1u);
    EXPECT_EQ(board.trace.Records()[0].address, 0xFED50004u);
}

} // namespace
} // namespace vboard::image_test
