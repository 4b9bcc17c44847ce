// The PMC and the ACPI I/O block it places: power-on decode at 0x1800, PM1 status and control,
// the PM timer from virtual time, and the flags at PMC 0xA4.
#include "ModelsFixture.h"

namespace vboard {
namespace {

constexpr uint16_t ACPI = 0x1800;

class AcpiPm : public ModelsFixture {};

TEST_F(AcpiPm, BoardPowersOnWithTheAcpiBlockDecodedAt0x1800) {
    EXPECT_EQ(Config(31, 2, PMC_ACPI_BASE, 16), 0x1801u);
    EXPECT_NE(Config(31, 2, PMC_ACPI_CONTROL, 8) & PMC_ACPI_ENABLE, 0u);
    bus.IoRead(ACPI + PM_TIMER, 32);
    EXPECT_FALSE(LastUnclaimed());
}

TEST_F(AcpiPm, AcpiBlockFollowsTheProgrammedBaseAndEnable) {
    SetConfig(31, 2, PMC_ACPI_BASE, 16, 0x2000);
    EXPECT_EQ(Config(31, 2, PMC_ACPI_BASE, 16), 0x2001u); // the I/O-space bit stays
    EXPECT_EQ(models.pmc().AcpiBase(), 0x2000);
    bus.IoRead(ACPI + PM_TIMER, 32);
    EXPECT_TRUE(LastUnclaimed());
    bus.IoRead(0x2000 + PM_TIMER, 32);
    EXPECT_FALSE(LastUnclaimed());

    SetConfig(31, 2, PMC_ACPI_CONTROL, 8, 0x00);
    EXPECT_EQ(bus.IoRead(0x2000 + PM1_STATUS, 16), 0xFFFFu);
    EXPECT_TRUE(LastUnclaimed());

    SetConfig(31, 2, PMC_ACPI_CONTROL, 16, PMC_ACPI_ENABLE);
    bus.IoRead(0x2000 + PM1_STATUS, 16);
    EXPECT_FALSE(LastUnclaimed());
}

TEST_F(AcpiPm, BaseCollidingWithTheTimerPortsLeavesTheBlockUndecoded) {
    SetConfig(31, 2, PMC_ACPI_BASE, 16, 0x0000);
    EXPECT_FALSE(models.pmc().AcpiBase().has_value());
    bus.IoWrite(0x43, 8, 0x54);
    EXPECT_EQ(models.pit().ControlWord(), 0x54); // the timer keeps its ports
    bus.IoRead(0x08, 32);
    EXPECT_TRUE(LastUnclaimed());
}

TEST_F(AcpiPm, WakeStatusIsWriteOneToClear) {
    models.SetPowerOnState({.wakeStatus = true, .sleepType = 5});
    EXPECT_EQ(bus.IoRead(ACPI + PM1_STATUS, 16), PM1_WAKE_STATUS);
    EXPECT_EQ(bus.IoRead(ACPI + PM1_CONTROL, 32) & PM1_SLEEP_TYPE_MASK, 0x1400u);
    bus.IoWrite(ACPI + PM1_STATUS, 16, 0x0000);
    EXPECT_EQ(bus.IoRead(ACPI + PM1_STATUS, 16), PM1_WAKE_STATUS);
    bus.IoWrite(ACPI + PM1_STATUS, 16, PM1_WAKE_STATUS);
    EXPECT_EQ(bus.IoRead(ACPI + PM1_STATUS, 16), 0u);
    bus.IoWrite(ACPI + PM1_STATUS, 16, 0xFFFF); // software cannot set a status bit
    EXPECT_EQ(bus.IoRead(ACPI + PM1_STATUS, 16), 0u);
}

TEST_F(AcpiPm, SleepTypeAndEnablesHoldWhatIsWritten) {
    bus.IoWrite(ACPI + PM1_CONTROL, 32, 0x1C00);
    EXPECT_EQ(bus.IoRead(ACPI + PM1_CONTROL, 32), 0x1C00u);
    bus.IoWrite(ACPI + PM1_CONTROL, 32, 0x3C00); // sleep enable is not kept
    EXPECT_EQ(bus.IoRead(ACPI + PM1_CONTROL, 32), 0x1C00u);
    bus.IoWrite(ACPI + GPE0_ENABLE, 32, 0x80000001);
    bus.IoWrite(ACPI + PM1_ENABLE, 16, 0x0100);
    EXPECT_EQ(bus.IoRead(ACPI + GPE0_ENABLE, 32), 0x80000001u);
    EXPECT_EQ(bus.IoRead(ACPI + PM1_ENABLE, 16), 0x0100u);
}

struct TimerCase {
    uint64_t ns;    // virtual time at the start of the read
    uint32_t ticks; // floor(ns * 3579545 / 1e9) mod 2^24
};

const TimerCase TIMER_CASES[] = {
    {0, 0},
    {1'000'000'000, 3'579'545},
    {4'686'900'000, 16'776'969},
    {4'686'964'000, 16'777'198},    // 18 ticks below the wrap
    {5'000'000'000, 1'120'509},     // wrapped once
    {3599'000'000'000, 14'657'783}, // near an hour in, wrapped many times
};

TEST_F(AcpiPm, PmTimerCountsVirtualTimeAndWrapsAt24Bits) {
    for (const TimerCase& c : TIMER_CASES) {
        SCOPED_TRACE(c.ns);
        clock.Advance(c.ns - clock.Now());
        EXPECT_EQ(bus.IoRead(ACPI + PM_TIMER, 32), c.ticks);
    }
}

TEST_F(AcpiPm, PmTimerReadsMoveWithTheClockTheyCost) {
    const uint32_t first = bus.IoRead(ACPI + PM_TIMER, 32);
    const uint32_t second = bus.IoRead(ACPI + PM_TIMER, 32);
    // One port read costs 1 us of virtual time: 3.579545 ticks.
    EXPECT_EQ(second - first, 3u);
    EXPECT_EQ(bus.IoRead(ACPI + PM_TIMER + 2, 8), 0u); // bits 23..16 are still 0
}

TEST_F(AcpiPm, PowerFailureFlagsArePlainStorage) {
    models.SetPowerOnState({.powerFailure = true, .rtcPowerLost = true});
    const uint64_t flags = Config(31, 2, PMC_GEN_PMCON_B, 16);
    EXPECT_EQ(flags, 0x06u);
    // The module's clean-up: clear bit 1, set bit 0, write back. A 1 written to bit 2 keeps it.
    SetConfig(31, 2, PMC_GEN_PMCON_B, 8, (flags & ~0x2u) | 0x1);
    EXPECT_EQ(Config(31, 2, PMC_GEN_PMCON_B, 8), 0x05u);
}

} // namespace
} // namespace vboard
