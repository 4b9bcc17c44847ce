// The processor side of the bus: TSC from virtual time, CPUID and MSRs, RDRAND, GETSEC and the
// watchdog that ends a boot whose virtual time runs away.
#include "bus/BootAbort.h"
#include "bus/Bus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vboard {
namespace {

// No device is mapped here, so port accesses in these tests go unclaimed. They still cost virtual
// time, which is what the watchdog test needs.
class BusProcessor : public ::testing::Test {
protected:
    Clock clock;
    Trace trace;
    Bus bus{clock, trace};
};

struct TscCase {
    uint64_t hz;
    uint64_t ns;
    // The fraction is dropped, not rounded: 1 ns at 4,800,000,007 Hz is 4.800000007 ticks and
    // reads 4.
    uint64_t ticks; // floor(ns * hz / 1e9), worked out in exact arithmetic
};

// Frequencies above 2^32 and times whose product with them overflows 64 bits.
const TscCase TSC_CASES[] = {
    {4'294'967'297, 3'000'000'001, 12'884'901'895},
    {4'294'967'297, 3'600'000'000'000, 15'461'882'269'200},
    {4'294'967'297, 7'999'999'999, 34'359'738'371},
    {4'800'000'007, 1, 4},
    {4'800'000'007, 999'999'999, 4'800'000'002},
    {4'800'000'007, 123'456'789'012, 592'592'588'121},
};

TEST_F(BusProcessor, TscIsVirtualTimeScaledExactly) {
    for (const TscCase& c : TSC_CASES) {
        SCOPED_TRACE(c.ns);
        // A fresh clock for each case makes its time start at zero, so Advance lands exactly on
        // c.ns.
        Clock caseClock;
        Trace caseTrace;
        Bus caseBus(caseClock, caseTrace);
        caseBus.SetTscHz(c.hz);
        // One case starts its read exactly at one hour. The read's own cost would then cross the
        // default watchdog limit and abort, so the limit is moved out of reach.
        caseBus.SetWatchdogNs(UINT64_MAX);
        caseClock.Advance(c.ns);
        EXPECT_EQ(caseBus.ReadTsc(), c.ticks);
        const TraceRecord& record = caseTrace.Records().back();
        EXPECT_EQ(record.kind, AccessKind::Tsc);
        EXPECT_EQ(record.value, c.ticks);
        EXPECT_EQ(record.timeNs, c.ns);
    }
}

TEST_F(BusProcessor, TscAdvancesByItsOwnReadCost) {
    bus.SetTscHz(4'294'967'297);
    // The counter is sampled before the read's own cost is added. The first read therefore gives
    // 0, and the second shows the cost of the first.
    const uint64_t first = bus.ReadTsc();
    const uint64_t second = bus.ReadTsc();
    // One read costs clock.Costs().tsc ns: 1000 ns at 2^32 + 1 Hz is 4294.967297 ticks.
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 4294u);
}

TEST_F(BusProcessor, CpuidAndMsrsReadTheirTablesAndZeroElsewhere) {
    bus.SetCpuidLeaf(1, {0x506E3, 0x00080800, 0x77FAFBFF, 0xBFEBFBFF});
    bus.SetMsr(0xFE, 0x1D0A);
    EXPECT_EQ(bus.Cpuid(1), (std::array<uint32_t, 4>{0x506E3, 0x00080800, 0x77FAFBFF, 0xBFEBFBFF}));
    // A leaf with no table entry gives four zeros, and an unset MSR below likewise reads zero;
    // neither ends the boot.
    EXPECT_EQ(bus.Cpuid(0x40000000), (std::array<uint32_t, 4>{}));
    EXPECT_EQ(bus.ReadMsr(0xFE), 0x1D0Au);
    EXPECT_EQ(bus.ReadMsr(0x1FB), 0u);
    bus.WriteMsr(0x2FF, 0x0C06);
    EXPECT_EQ(bus.ReadMsr(0x2FF), 0x0C06u);

    const TraceRecord& cpuid = trace.Records()[0];
    EXPECT_EQ(cpuid.kind, AccessKind::Cpuid);
    EXPECT_EQ(cpuid.address, 1u);
    // The record's value holds EAX alone, while its cpuid array keeps the registers in the order
    // EAX, EBX, ECX, EDX, so index 2 is ECX.
    EXPECT_EQ(cpuid.value, 0x506E3u);
    EXPECT_EQ(cpuid.cpuid[2], 0x77FAFBFFu);
    // Two CPUID and two MSR reads come first, which puts the write at index 4. The read-back after
    // it is index 5.
    const TraceRecord& write = trace.Records()[4];
    EXPECT_EQ(write.kind, AccessKind::Msr);
    EXPECT_EQ(write.dir, AccessDir::Write);
    EXPECT_EQ(write.address, 0x2FFu);
    EXPECT_EQ(write.value, 0x0C06u);
}

TEST_F(BusProcessor, RdRandFailsTheConfiguredTimesThenRepeatsOneSequence) {
    // This second bus has no failures configured. Matching it value by value shows that the failed
    // attempts use up nothing of the sequence.
    Clock otherClock;
    Trace otherTrace;
    Bus other(otherClock, otherTrace);
    bus.SetRdRandFailures(3);
    for (int i = 0; i < 3; ++i) {
        // Starts non-zero so that the zero stored by a failed attempt is visible.
        uint32_t value = 0xDEAD;
        EXPECT_FALSE(bus.RdRand(&value));
        EXPECT_EQ(value, 0u);
    }
    uint32_t previous = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        uint32_t expected = 0;
        ASSERT_TRUE(bus.RdRand(&value));
        ASSERT_TRUE(other.RdRand(&expected));
        EXPECT_EQ(value, expected);
        EXPECT_NE(value, previous);
        previous = value;
    }
    // Neither failed nor successful RDRAND calls leave a trace record.
    EXPECT_EQ(trace.Count(), 0u);
}

TEST_F(BusProcessor, GetSecNeedsSmxAndCr4Smxe) {
    EXPECT_THROW(bus.GetSec(0, 0), BootAbort); // no SMX in CPUID
    // The third register is ECX, whose bit 6 reports SMX. This alone is not enough: the next call
    // still aborts until CR4.SMXE is set too.
    bus.SetCpuidLeaf(1, {0x506E3, 0, 1u << 6, 0});
    EXPECT_THROW(bus.GetSec(0, 0), BootAbort); // CR4.SMXE clear
    bus.SetCr4(CR4_SMXE);
    EXPECT_EQ(bus.GetSec(0, 0), GETSEC_CAPABILITIES);
    EXPECT_EQ(bus.GetSec(0, 1), 0u);
    EXPECT_THROW(bus.GetSec(2, 0), BootAbort); // ENTERACCS is not modelled
}

TEST_F(BusProcessor, WatchdogEndsTheBootAtTheFirstAccessPastTheLimit) {
    // Ten reads end exactly at the limit and pass, since only time beyond it aborts. The eleventh
    // crosses it.
    bus.SetWatchdogNs(10 * clock.Costs().io);
    for (int i = 0; i < 10; ++i) {
        bus.IoRead(0x1808, 32);
    }
    try {
        bus.IoRead(0x1808, 32);
        ADD_FAILURE() << "the watchdog did not fire";
    } catch (const BootAbort& abort) {
        // The message must name the access that crossed the limit.
        EXPECT_NE(std::string(abort.what()).find("port 0x1808"), std::string::npos);
    }
    EXPECT_EQ(trace.Count(), 11u); // the access that crossed the limit is still in the trace
}

TEST_F(BusProcessor, DefaultWatchdogIsAnHourOfVirtualTime) {
    constexpr uint64_t HOUR_NS = 3600'000'000'000;
    // Leaves room for exactly one TSC read before the hour is up.
    clock.Advance(HOUR_NS - clock.Costs().tsc);
    bus.ReadTsc(); // ends exactly at the hour
    EXPECT_THROW(bus.ReadTsc(), BootAbort);
}

TEST_F(BusProcessor, AccessWidthsOutsideTheBusAreRejected) {
    // 64 bits is a valid width for memory but not for ports, and 24 is no valid width for memory.
    // Both are refused before anything is recorded, as the empty trace shows.
    EXPECT_THROW(bus.IoRead(0x80, 64), std::invalid_argument);
    EXPECT_THROW(bus.MemWrite(0xE0000000, 24, 0), std::invalid_argument);
    EXPECT_EQ(trace.Count(), 0u);
}

} // namespace
} // namespace vboard
