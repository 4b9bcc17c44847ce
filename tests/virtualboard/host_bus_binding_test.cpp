// The host build's hardware primitives reach the bound bus, and only while it is bound; memory
// below the device window that no model decodes is a defect, as on the image.
#include "guest/HostBusBinding.h"

#include "core/HostBus.h"
#include "core/HwAccess.h"
#include "guest/GuestDefect.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace vboard {
namespace {

// Returns one fixed pattern at each offset, with different digits in both halves, so a test can
// tell a full 64-bit read from a narrowed one.
class Block : public MmioDevice {
public:
    uint64_t MmioRead(uint32_t, unsigned) override { return 0x0123456789ABCDEFull; }
    void MmioWrite(uint32_t, unsigned, uint64_t) override {}
};

class HostBusBinding : public ::testing::Test {
protected:
    HostBusBinding() { bus.MapMmio(0xFED00000, 0x1000, block); }

    // The clock and trace are declared before the bus because members are constructed in this
    // order and the bus is built from both.
    Clock clock;
    Trace trace;
    Bus bus{clock, trace};
    Block block;
};

TEST_F(HostBusBinding, PrimitivesWithNothingBoundThrow) {
    EXPECT_THROW(IoRead8(0x80), std::logic_error);
    // The time stamp and the IDTR need a bound bus as well, so code that runs without one fails
    // loudly and not with values of the real machine.
    EXPECT_THROW(ReadTsc(), std::logic_error);
    IdtrImage idtr{};
    EXPECT_THROW(ReadIdtr(&idtr), std::logic_error);
}

TEST_F(HostBusBinding, ModulePrimitivesBecomeBusAccesses) {
    // The second argument is the limit and base that ReadIdtr hands back later in the test.
    ScopedHostBus binding(bus, {0x07FF, 0xFEF00004});
    EXPECT_EQ(MmioRead64(0xFED00010), 0x0123456789ABCDEFull);
    // No device decodes this port, so the read gives all ones and its trace record is marked
    // unclaimed.
    EXPECT_EQ(IoRead16(0x1800), 0xFFFFu);
    IoWrite8(0x80, 0x42);
    WriteMsr64(0x2FF, 0x0C06);
    EXPECT_EQ(ReadMsr64(0x2FF), 0x0C06u);

    // One record per access so far: the MMIO read, the port read, the port write, and the MSR
    // write and read.
    ASSERT_EQ(trace.Count(), 5u);
    EXPECT_EQ(trace.Records()[0].width, 64);
    EXPECT_EQ(trace.Records()[1].address, 0x1800u);
    EXPECT_TRUE(trace.Records()[1].unclaimed);
    EXPECT_EQ(trace.Records()[2].value, 0x42u);

    IdtrImage idtr{};
    ReadIdtr(&idtr);
    EXPECT_EQ(idtr.Limit, 0x07FF);
    EXPECT_EQ(idtr.Base, 0xFEF00004u);
    EXPECT_EQ(trace.Count(), 5u); // SIDT is no bus access
}

struct UnmappedCase {
    std::string name;
    std::function<void()> access;
    std::string function; // the primitive that made the access
    std::string what;
};

// The cases cover both directions and several widths. The 8-byte read at 0xDFFFFFF8 ends on the
// last byte below the device window at 0xE0000000. The read-modify-write is reported as MmioRead32
// because its read comes first and already raises the defect.
const UnmappedCase UNMAPPED[] = {
    {"Read32", [] { MmioRead32(0x120); }, "MmioRead32",
     "read of unmapped guest memory at 0x00000120 (4 bytes)"},
    {"Write8", [] { MmioWrite8(0x00000FFF, 1); }, "MmioWrite8",
     "write of unmapped guest memory at 0x00000FFF (1 bytes)"},
    {"Read64", [] { MmioRead64(0xDFFFFFF8); }, "MmioRead64",
     "read of unmapped guest memory at 0xDFFFFFF8 (8 bytes)"},
    {"ReadModifyWrite", [] { MmioAndThenOr32(0x00A10000, 0xFFFFF000, 0x436); }, "MmioRead32",
     "read of unmapped guest memory at 0x00A10000 (4 bytes)"},
};

// Joins the bus fixture with a parameter, so each case runs as its own test on a fresh bus.
class UnmappedLowMemory : public HostBusBinding,
                          public ::testing::WithParamInterface<UnmappedCase> {};

INSTANTIATE_TEST_SUITE_P(Accesses, UnmappedLowMemory, ::testing::ValuesIn(UNMAPPED),
                         [](const auto& info) { return info.param.name; });

TEST_P(UnmappedLowMemory, IsADefectNamingThePrimitiveAndNeverReachesTheBus) {
    const UnmappedCase& c = GetParam();
    ScopedHostBus binding(bus, {});
    try {
        c.access();
        // Reached only if the access returned normally. FAIL leaves the test function at once, so
        // the trace check below is skipped.
        FAIL() << "no defect";
    } catch (const GuestDefect& defect) {
        EXPECT_EQ(defect.function(), c.function);
        // The message names the address of the accessing instruction, which varies between builds,
        // so the expected text takes it from the defect itself.
        EXPECT_EQ(std::string(defect.what()), c.what + " (instruction at " +
                                                  HexAddress(defect.address()) + " in " +
                                                  c.function + ")");
    }
    // The defect is raised before the bus sees the access, hence the empty trace.
    EXPECT_EQ(trace.Count(), 0u);
}

TEST_F(HostBusBinding, LowMemoryAModelDecodesAndTheDeviceWindowStillReachTheBus) {
    Block low;
    bus.MapMmio(0x00A00000, 0x1000, low);
    ScopedHostBus binding(bus, {});
    // The last word of the mapped page is still decoded. A 32-bit read gets the low half of the
    // block's pattern.
    EXPECT_EQ(MmioRead32(0x00A00FFC), 0x89ABCDEFu);
    MmioWrite16(0x00A00000, 1);
    // No model sits at 0xE0100000 either, but addresses in the device window go to the bus and
    // count as unclaimed, not as a defect.
    EXPECT_EQ(MmioRead32(0xE0000000 + 0x100000), 0xFFFFFFFFu) << "device memory: all ones";
    ASSERT_EQ(trace.Count(), 3u);
    EXPECT_FALSE(trace.Records()[1].unclaimed);
    EXPECT_TRUE(trace.Records()[2].unclaimed);
}

TEST_F(HostBusBinding, Cr4AndGetSecGoThroughTheBoundBus) {
    ScopedHostBus binding(bus, {});
    // Bit 6 of ECX in CPUID leaf 1 announces SMX, the feature that CR4_SMXE turns on and GETSEC
    // belongs to.
    bus.SetCpuidLeaf(1, {0x506E3, 0, 1u << 6, 0});
    WriteCr4(ReadCr4() | CR4_SMXE);
    EXPECT_EQ(bus.Cr4(), CR4_SMXE);
    EXPECT_EQ(GetSecCapabilitiesLeaf(), GETSEC_CAPABILITIES);
}

TEST_F(HostBusBinding, OneBindingAtATimeAndNoneAfterItsScope) {
    {
        ScopedHostBus binding(bus, {});
        Clock otherClock;
        Trace otherTrace;
        Bus other(otherClock, otherTrace);
        // The constructor throws while another binding is alive and must leave that one in place.
        EXPECT_THROW(ScopedHostBus(other, {}), std::logic_error);
        IoRead8(0x80); // the first binding survives the failed one
    }
    EXPECT_THROW(IoRead8(0x80), std::logic_error);
    // Only the read inside the scope was recorded; the one after it threw before reaching the bus.
    EXPECT_EQ(trace.Count(), 1u);
}

} // namespace
} // namespace vboard
