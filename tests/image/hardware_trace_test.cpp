// What the guest's hardware accesses look like on the bus under the image backend, and that the
// host backend running the same routine gives the same trace.
#include "bus/BootAbort.h"
#include "bus/TimeScale.h"
#include "guest/HostBusBinding.h"
#include "image/ImageTestBoard.h"
#include "image/guest/Routines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace vboard::image_test {
namespace {

using Access = std::tuple<AccessKind, AccessDir, unsigned, uint32_t, uint64_t, bool>;

std::vector<Access> Accesses(const Trace& trace) {
    std::vector<Access> accesses;
    for (const TraceRecord& record : trace.Records()) {
        accesses.emplace_back(record.kind, record.dir, record.width, record.address, record.value,
                              record.unclaimed);
    }
    return accesses;
}

// Every field of every record, time and CPUID registers included.
void ExpectSameTrace(const Trace& image, const Trace& host) {
    ASSERT_EQ(image.Count(), host.Count());
    for (size_t i = 0; i < image.Records().size(); ++i) {
        const TraceRecord& a = image.Records()[i];
        const TraceRecord& b = host.Records()[i];
        SCOPED_TRACE(testing::Message() << "record " << i);
        EXPECT_EQ(std::tie(a.seq, a.timeNs, a.kind, a.dir, a.width, a.unclaimed, a.address, a.value,
                           a.cpuid),
                  std::tie(b.seq, b.timeNs, b.kind, b.dir, b.width, b.unclaimed, b.address, b.value,
                           b.cpuid));
    }
    EXPECT_EQ(image.Digest(), host.Digest());
}

constexpr uint32_t HOST_IDT_LIMIT = 0x7FF;
constexpr uint32_t HOST_IDT_BASE = 0x00700804;

TEST(ImageHardwareTrace, EachPrimitiveIsOneBusAccessOfItsWidth) {
    ImageTestBoard board;
    const uint32_t digest = board.Call("guest::HardwareSequence", {DEVICE_BASE});

    const AccessCosts costs = board.clock.Costs();
    const uint64_t tsc = TicksAt(4 * costs.io + 4 * costs.mem + costs.cpuid, 2'400'000'000);
    const uint64_t wide = TestRegisters::Pattern(8);
    const uint32_t id = static_cast<uint32_t>(TestRegisters::Pattern(0));
    const std::vector<Access> expected = {
        {AccessKind::Io, AccessDir::Write, 8, 0x80, 0x5A, true},
        {AccessKind::Io, AccessDir::Read, 8, 0x61, 0xC1, false},
        {AccessKind::Io, AccessDir::Write, 16, 0x64, 0xBEEF, false},
        {AccessKind::Io, AccessDir::Read, 32, 0x60, 0xC0, false},
        {AccessKind::Mem, AccessDir::Read, 32, DEVICE_BASE, id, false},
        {AccessKind::Mem, AccessDir::Write, 32, DEVICE_BASE + 4, id + 1, false},
        {AccessKind::Mem, AccessDir::Read, 64, DEVICE_BASE + 8, wide, false},
        {AccessKind::Mem, AccessDir::Write, 64, DEVICE_BASE + 16, wide + 1, false},
        {AccessKind::Cpuid, AccessDir::Read, 32, 1, 0x000906EA, false},
        {AccessKind::Tsc, AccessDir::Read, 64, 0, tsc, false},
        {AccessKind::Msr, AccessDir::Read, 64, 0x1B, 0xFEE00900, false},
        {AccessKind::Msr, AccessDir::Write, 64, 0x1B, 0xFEE00900 | 0x800, false},
    };
    EXPECT_EQ(Accesses(board.trace), expected);
    EXPECT_EQ(board.registers.written, (std::map<uint32_t, uint64_t>{{4, id + 1}, {16, wide + 1}}));
    EXPECT_EQ(digest, 0xC1 ^ 0xC0 ^ id ^ static_cast<uint32_t>(wide >> 32) ^ 0x000906EA ^
                          0x00100800 ^ static_cast<uint32_t>(tsc) ^ 0xFEE00900);
}

TEST(ImageHardwareTrace, HostBackendGivesTheSameTrace) {
    ImageTestBoard image;
    const uint32_t imageResult = image.Call("guest::HardwareSequence", {DEVICE_BASE});

    TestBus host;
    uint32_t hostResult = 0;
    {
        ScopedHostBus binding(host.bus, Idtr{HOST_IDT_LIMIT, HOST_IDT_BASE});
        hostResult = guest::HardwareSequence(DEVICE_BASE);
    }
    EXPECT_EQ(imageResult, hostResult);
    ExpectSameTrace(image.trace, host.trace);
    EXPECT_EQ(image.registers.written, host.registers.written);
}

// The emulator runs its write hooks before it finds the page unmapped: the write that first
// touches a device page nothing decodes is still one bus access, as on the host backend.
TEST(ImageHardwareTrace, AWriteThatFirstTouchesAnUnclaimedPageReachesTheBus) {
    constexpr uint32_t UNCLAIMED = 0xFEB00000;
    ImageTestBoard image;
    EXPECT_EQ(image.Call("guest::WriteThenRead", {UNCLAIMED + 4, 0x12345678}), 0xFFFFFFFFu);
    const std::vector<Access> expected = {
        {AccessKind::Mem, AccessDir::Write, 32, UNCLAIMED + 4, 0x12345678, true},
        {AccessKind::Mem, AccessDir::Read, 32, UNCLAIMED + 4, 0xFFFFFFFF, true},
    };
    EXPECT_EQ(Accesses(image.trace), expected);

    TestBus host;
    {
        ScopedHostBus binding(host.bus, Idtr{HOST_IDT_LIMIT, HOST_IDT_BASE});
        EXPECT_EQ(guest::WriteThenRead(UNCLAIMED + 4, 0x12345678), 0xFFFFFFFFu);
    }
    ExpectSameTrace(image.trace, host.trace);
}

// CR4, GETSEC, RDRAND and SIDT are answered from the bus on both backends, with and without
// entropy for RDRAND.
class ImageProcessorState : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ImageProcessorState, MatchesTheHostBackend) {
    ImageTestBoard image;
    image.bus.SetRdRandFailures(GetParam());
    image.guest->SetIdtr(HOST_IDT_LIMIT, HOST_IDT_BASE);
    image.Call("guest::ProcessorState", {SCRATCH_BASE});
    std::array<uint32_t, 6> fromImage{};
    for (size_t i = 0; i < fromImage.size(); ++i) {
        fromImage[i] = image.guest->Read<uint32_t>(SCRATCH_BASE + 4 * static_cast<uint32_t>(i));
    }

    TestBus host;
    host.bus.SetRdRandFailures(GetParam());
    std::array<uint32_t, 6> fromHost{};
    {
        ScopedHostBus binding(host.bus, Idtr{HOST_IDT_LIMIT, HOST_IDT_BASE});
        guest::ProcessorState(fromHost.data());
    }
    EXPECT_EQ(fromImage, fromHost);
    EXPECT_EQ(fromImage[0] & 0x4000, 0x4000u);
    EXPECT_EQ(image.bus.Cr4(), fromImage[0]);
    EXPECT_EQ(fromImage[2], GetParam() == 0 ? 1u : 0u);
    EXPECT_EQ(fromImage[4], HOST_IDT_LIMIT);
    EXPECT_EQ(fromImage[5], HOST_IDT_BASE);
    ExpectSameTrace(image.trace, host.trace);
}

INSTANTIATE_TEST_SUITE_P(RdRandFailures, ImageProcessorState, ::testing::Values(0u, 1u));

// RDRAND without entropy answers "no value" until the bus delivers again, attempt by attempt.
TEST(ImageHardwareTrace, RdRandRetriesMatchTheHostBackend) {
    ImageTestBoard image;
    image.bus.SetRdRandFailures(5);
    TestBus host;
    host.bus.SetRdRandFailures(5);
    ScopedHostBus binding(host.bus, Idtr{HOST_IDT_LIMIT, HOST_IDT_BASE});
    EXPECT_EQ(image.Call("guest::CountRdRandFailures", {8}), 5u);
    EXPECT_EQ(guest::CountRdRandFailures(8), 5u);
}

// Bytes of RDTSC inside a MOV immediate are not an instruction: nothing answers them.
TEST(ImageHardwareTrace, OpcodeBytesInsideAnotherInstructionAreNotAnswered) {
    ImageTestBoard board;
    EXPECT_EQ(board.Call("guest::HiddenRdtscBytes"), 0x310Fu);
    EXPECT_EQ(board.trace.Count(), 0u);
}

// A reset requested by a port write ends the call at once: the write is traced, nothing after
// it reaches the bus, and the guest can be called again afterwards.
TEST(ImageHardwareTrace, ExceptionFromAPortWriteEndsTheCall) {
    ImageTestBoard board;
    board.ports.onWrite = [](uint16_t port, uint32_t value) { throw ResetRequested(port, value); };
    try {
        board.Call("guest::HardwareSequence", {DEVICE_BASE});
        FAIL() << "the reset did not end the call";
    } catch (const ResetRequested& reset) {
        EXPECT_EQ(reset.port, 4);
        EXPECT_EQ(reset.value, 0xBEEFu);
    }
    EXPECT_EQ(board.trace.Count(), 3u);

    board.ports.onWrite = nullptr;
    EXPECT_NO_THROW(board.Call("guest::HardwareSequence", {DEVICE_BASE}));
    EXPECT_EQ(board.trace.Count(), 3u + 12u);
}

TEST(ImageHardwareTrace, ExceptionFromADeviceReadEndsTheCall) {
    ImageTestBoard board;
    board.registers.onRead = [] { throw BootAbort("watchdog"); };
    EXPECT_THROW(board.Call("guest::HardwareSequence", {DEVICE_BASE}), BootAbort);
    EXPECT_EQ(board.trace.Count(), 4u);
    EXPECT_TRUE(board.registers.written.empty());
}

} // namespace
} // namespace vboard::image_test
