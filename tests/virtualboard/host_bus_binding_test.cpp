// The host build's hardware primitives reach the bound bus, and only while it is bound.
#include "guest/HostBusBinding.h"

#include "core/HostBus.h"
#include "core/HwAccess.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vboard {
namespace {

class Block : public MmioDevice {
public:
    uint64_t MmioRead(uint32_t, unsigned) override { return 0x0123456789ABCDEFull; }
    void MmioWrite(uint32_t, unsigned, uint64_t) override {}
};

class HostBusBinding : public ::testing::Test {
protected:
    HostBusBinding() { bus.MapMmio(0xFED00000, 0x1000, block); }

    Clock clock;
    Trace trace;
    Bus bus{clock, trace};
    Block block;
};

TEST_F(HostBusBinding, PrimitivesWithNothingBoundThrow) {
    EXPECT_THROW(IoRead8(0x80), std::logic_error);
    EXPECT_THROW(ReadTsc(), std::logic_error);
    IdtrImage idtr{};
    EXPECT_THROW(ReadIdtr(&idtr), std::logic_error);
}

TEST_F(HostBusBinding, ModulePrimitivesBecomeBusAccesses) {
    ScopedHostBus binding(bus, {0x07FF, 0xFEF00004});
    EXPECT_EQ(MmioRead64(0xFED00010), 0x0123456789ABCDEFull);
    EXPECT_EQ(IoRead16(0x1800), 0xFFFFu);
    IoWrite8(0x80, 0x42);
    WriteMsr64(0x2FF, 0x0C06);
    EXPECT_EQ(ReadMsr64(0x2FF), 0x0C06u);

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

TEST_F(HostBusBinding, Cr4AndGetSecGoThroughTheBoundBus) {
    ScopedHostBus binding(bus, {});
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
        EXPECT_THROW(ScopedHostBus(other, {}), std::logic_error);
        IoRead8(0x80); // the first binding survives the failed one
    }
    EXPECT_THROW(IoRead8(0x80), std::logic_error);
    EXPECT_EQ(trace.Count(), 1u);
}

} // namespace
} // namespace vboard
