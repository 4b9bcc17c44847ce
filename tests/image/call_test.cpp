// Board calls into the guest and guest calls into board services, nested as deep as they go.
#include "guest/GuestDefect.h"
#include "image/ImageTestBoard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vboard::image_test {
namespace {

TEST(ImageCall, EntryPointComesFromThePeHeader) {
    ImageTestBoard board;
    EXPECT_EQ(board.guest->ModuleEntryPoint(), *board.map.AddressOf("ImageTestGuestEntry"));
    // Called with 0, the entry point returns the address of a guest routine, so the addresses the
    // running code uses must agree with the linker map.
    EXPECT_EQ(static_cast<uint32_t>(
                  board.guest->Call(board.guest->ModuleEntryPoint(), std::vector<uint32_t>{0})),
              board.Routine("guest::HardwareSequence"));
}

TEST(ImageCall, ServiceGetsItsArgumentsAndReturnsToTheGuest) {
    ImageTestBoard board;
    const uint32_t add = board.guest->AddServiceEntry(
        "Add", [](ServiceArgs args) -> uint64_t { return args[0] + args[1]; });
    // The service returns 20 + 22 = 42; the guest doubles it and adds one, so 85 shows that guest
    // code went on with the result.
    EXPECT_EQ(board.Call("guest::CallService", {add, 20, 22}), 42u * 2 + 1);
}

TEST(ImageCall, ServiceSeesEightStackWords) {
    ImageTestBoard board;
    std::vector<uint32_t> seen;
    const uint32_t entry = board.guest->AddServiceEntry("Eight", [&](ServiceArgs args) {
        seen.assign(args.begin(), args.end());
        return uint64_t{100};
    });
    EXPECT_EQ(board.Call("guest::CallWithEightArguments", {entry}), 101u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ImageCall, SixtyFourBitArgumentsAndResultsUseTwoWords) {
    ImageTestBoard board;
    // The low word goes first: 0x12345678, then 3. Scaling by 0x100 gives 0x31234567800, so bits
    // must carry from the low word into the high one.
    const uint64_t value = 0x0000000312345678;
    EXPECT_EQ(board.Call64("guest::Scale64", {static_cast<uint32_t>(value),
                                              static_cast<uint32_t>(value >> 32), 0x100}),
              value * 0x100);
}

// Each level's service calls back into the guest, so the board's calls nest 40 deep on the host
// stack; every level returns to the guest code that called it.
TEST(ImageCall, ServicesCallBackIntoTheGuestNested) {
    ImageTestBoard board;
    const uint32_t relay = board.Routine("guest::Relay");
    // The service passes its own address on, which is known only once it is registered, so the
    // lambda captures this variable by reference.
    uint32_t entry = 0;
    uint32_t deepest = 0;
    entry = board.guest->AddServiceEntry("Relay", [&](ServiceArgs args) {
        deepest = std::max(deepest, 40 - args[0]);
        // The call returns 64 bits, but Relay's result is 32 bits wide; the mask drops whatever
        // was left in EDX.
        return board.guest->Call(relay, std::vector<uint32_t>{entry, args[0]}) & 0xFFFFFFFF;
    });
    // Depth 0 gives 1000 and each level above adds its depth: 1000 + 820 = 1820 for 40 levels.
    uint32_t expected = 1000;
    for (uint32_t depth = 1; depth <= 40; ++depth) {
        expected += depth;
    }
    EXPECT_EQ(board.Call("guest::Relay", {entry, 40}), expected);
    EXPECT_EQ(deepest, 40u);
}

TEST(ImageCall, ServiceExceptionLeavesTheGuestUsable) {
    ImageTestBoard board;
    // Captured by reference, so the same service entry throws on the first call and succeeds on
    // the second.
    bool fail = true;
    const uint32_t entry = board.guest->AddServiceEntry("Flaky", [&](ServiceArgs args) {
        if (fail) {
            throw std::runtime_error("service failed");
        }
        return uint64_t{args[0]};
    });
    EXPECT_THROW(board.Call("guest::CallService", {entry, 1, 2}), std::runtime_error);
    fail = false;
    // The second call runs on the same guest, so the abandoned one must have left no state that
    // disturbs it: 5 * 2 + 1 = 11.
    EXPECT_EQ(board.Call("guest::CallService", {entry, 5, 0}), 11u);
}

TEST(ImageCall, CallFromInsideAnEmulatorHookIsRefused) {
    ImageTestBoard board;
    // The model's read runs while the emulator is handling a guest access. Unlike a service, it
    // may not call back into the guest, and the refusal reaches the outer caller as a logic_error.
    board.registers.onRead = [&] { board.Call("guest::Scale64", {1, 0, 1}); };
    EXPECT_THROW(board.Call("guest::HardwareSequence", {DEVICE_BASE}), std::logic_error);
}

TEST(ImageCall, NamesModuleFunctionsOnly) {
    ImageTestBoard board;
    // One byte past the start still resolves, so the lookup covers a routine's body and not just
    // its first address.
    EXPECT_EQ(board.guest->ModuleFunctionAt(board.Routine("guest::Relay") + 1), "guest::Relay");
    EXPECT_EQ(board.guest->ModuleFunctionAt(SCRATCH_BASE), "");
    EXPECT_EQ(board.guest->ModuleFunctionAt(0xFEFF0010), "");
}

TEST(ImageCall, GuestMemoryIsSharedWithTheBoard) {
    ImageTestBoard board;
    board.guest->Write<uint32_t>(SCRATCH_BASE + 8, 0xCAFEF00D);
    EXPECT_EQ(board.Call("guest::ReadMemory", {SCRATCH_BASE + 8}), 0xCAFEF00Du);
    board.Call("guest::WriteMemory", {SCRATCH_BASE + 12, 0x12345678});
    EXPECT_EQ(board.guest->Read<uint32_t>(SCRATCH_BASE + 12), 0x12345678u);
    // Scratch RAM ends at 0x00110000, so this address belongs to no region.
    EXPECT_THROW(board.guest->Bytes(0x00200000, 4), GuestFault);
}

TEST(ImageCall, RamRegionsMayNotOverlap) {
    ImageTestBoard board;
    EXPECT_THROW(board.guest->MapRam("again", SCRATCH_BASE + 0x800, 0x1000), std::logic_error);
    // The page just below the stack is kept free so that an overflow faults; mapping RAM there
    // would hide it.
    EXPECT_THROW(board.guest->MapRam("in the guard", CAR_STACK_BASE - 0x1000, 0x1000),
                 std::logic_error);
    EXPECT_THROW(board.guest->MapRam("on a device", DEVICE_BASE, 0x1000), std::logic_error);
}

// Each level of Recurse costs the same instructions and 512 bytes of stack and more.
TEST(ImageCall, StatsCountInstructionsAndTheDeepestStack) {
    std::vector<uint64_t> instructions;
    std::vector<uint32_t> stack;
    for (uint32_t depth : {10u, 20u, 30u}) {
        // A new board for each depth keeps the counts of one run out of the next.
        ImageTestBoard board;
        board.Call("guest::Recurse", {depth});
        const GuestStats stats = board.guest->Stats();
        instructions.push_back(*stats.instructions);
        stack.push_back(*stats.stackPeakBytes);
    }
    EXPECT_GT(instructions[0], 10u * 5);
    // Ten more levels must add the same amount each time; the fixed cost of the call cancels out
    // in the differences.
    EXPECT_EQ(instructions[2] - instructions[1], instructions[1] - instructions[0]);
    EXPECT_EQ(stack[2] - stack[1], stack[1] - stack[0]);
    EXPECT_GE(stack[1] - stack[0], 10u * 512);
    // Depth 10 makes eleven frames counting depth 0, so each may take just under 600 bytes on
    // average.
    EXPECT_LT(stack[0], 11u * 600);
}

// An answered instruction moves EIP past itself; the rest of its block runs again as a block of
// its own, which must not count twice. Each routine is an exact instruction sequence.
TEST(ImageCall, AnsweredInstructionsAreCountedOnce) {
    // Counting the five instructions after RDTSC twice would give 11 instead of 6.
    for (const auto& [routine, count] :
         {std::pair{"guest::TscThenNops", 6u}, std::pair{"guest::RdRandThenNops", 4u}}) {
        SCOPED_TRACE(routine);
        ImageTestBoard board;
        board.Call(routine);
        EXPECT_EQ(*board.guest->Stats().instructions, count);
    }
}

} // namespace
} // namespace vboard::image_test
