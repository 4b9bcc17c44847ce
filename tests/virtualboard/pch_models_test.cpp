// The PCH's models behind the early initialisation: the TCO timer in virtual time, the DMI copies
// under their lock, the bases a locking stage placed, the PSF hiding ME functions, and the HECI
// busy bit.
#include "ModelsFixture.h"
#include "devices/EarlierStageBases.h"

#include <optional>
#include <string>

namespace vboard {
namespace {

constexpr uint16_t TCO = 0x400;
// One count of the timer lasts 0.6 s, so a count of 3 runs out after 1.8 s of virtual time.
constexpr uint64_t PERIOD_NS = 600'000'000;

class TcoTimer : public ModelsFixture {
protected:
    // Programs the base before the enable, so that decoding begins at the intended ports. The
    // timer itself stays halted until Start.
    TcoTimer() {
        SetConfig(31, 4, TCO_BASE, 16, TCO);
        SetConfig(31, 4, TCO_CONTROL, 16, TCO_CONTROL_BASE_ENABLE);
    }
    uint16_t Status1() { return static_cast<uint16_t>(bus.IoRead(TCO + TCO1_STATUS, 16)); }
    uint16_t Status2() { return static_cast<uint16_t>(bus.IoRead(TCO + TCO2_STATUS, 16)); }
    // The order matters: the count is set while the timer may still be halted, the reload takes it
    // over, and clearing the control register lets it run. The reload is triggered by the write
    // and not by its value, which is why 0 is written there.
    void Start(uint16_t count) {
        bus.IoWrite(TCO + TCO_TIMER_COUNT, 16, count);
        bus.IoWrite(TCO + TCO_RELOAD, 16, 0);
        bus.IoWrite(TCO + TCO1_CONTROL, 16, 0);
    }
    // Moves virtual time to `ns` after the last access.
    void Wait(uint64_t ns) { clock.Advance(ns); }
};

TEST_F(TcoTimer, DecodesAtTheTcoBaseAndPowersOnHalted) {
    EXPECT_EQ(models.smbus().TcoBase(), TCO);
    EXPECT_EQ(bus.IoRead(TCO + TCO1_CONTROL, 16), TCO1_CONTROL_TIMER_HALT);
    EXPECT_EQ(bus.IoRead(TCO + TCO_TIMER_COUNT, 16), 4u);
    // Ten periods are well past the power-on count of 4, so a timer that was running would have
    // timed out by now.
    Wait(10 * PERIOD_NS);
    EXPECT_EQ(Status1() & TCO1_STATUS_TIMEOUT, 0) << "a halted timer never runs out";
}

TEST_F(TcoTimer, RunsOutAfterItsCountThenASecondTimeSetsTheSecondTimeout) {
    Start(3);
    // Stops 10 microseconds short of the full 1.8 s, and the next wait covers just the rest.
    // Together they pin the timeout to the end of the third period.
    Wait(3 * PERIOD_NS - 10'000);
    EXPECT_EQ(Status1() & TCO1_STATUS_TIMEOUT, 0);
    Wait(10'000);
    EXPECT_EQ(Status1() & TCO1_STATUS_TIMEOUT, TCO1_STATUS_TIMEOUT);
    EXPECT_EQ(Status2() & TCO2_STATUS_SECOND_TIMEOUT, 0);
    // Nothing is reloaded or cleared in between, so the count starts over by itself, and running
    // out again with the first timeout still set raises the second one.
    Wait(3 * PERIOD_NS);
    EXPECT_EQ(Status2() & TCO2_STATUS_SECOND_TIMEOUT, TCO2_STATUS_SECOND_TIMEOUT);
    // Each status register is written with just its own timeout bit, and each bit must then read
    // back as 0.
    bus.IoWrite(TCO + TCO1_STATUS, 16, TCO1_STATUS_TIMEOUT);
    bus.IoWrite(TCO + TCO2_STATUS, 16, TCO2_STATUS_SECOND_TIMEOUT);
    EXPECT_EQ(Status1() & TCO1_STATUS_TIMEOUT, 0) << "write 1 to clear";
    EXPECT_EQ(Status2(), 0);
}

TEST_F(TcoTimer, HaltingKeepsWhatIsLeftOfTheCount) {
    Start(2);
    Wait(PERIOD_NS);
    bus.IoWrite(TCO + TCO1_CONTROL, 16, TCO1_CONTROL_TIMER_HALT);
    // Time spent halted must not count: five periods pass here, more than the whole count of 2,
    // and still one period is left.
    Wait(5 * PERIOD_NS);
    EXPECT_EQ(bus.IoRead(TCO + TCO_RELOAD, 16), 1u) << "one period left";
    // Clears the halt without a reload, so the timer goes on with the one remaining period instead
    // of the full two.
    bus.IoWrite(TCO + TCO1_CONTROL, 16, 0);
    Wait(PERIOD_NS - 100'000);
    EXPECT_EQ(Status1() & TCO1_STATUS_TIMEOUT, 0);
    Wait(100'000);
    EXPECT_EQ(Status1() & TCO1_STATUS_TIMEOUT, TCO1_STATUS_TIMEOUT);
}

TEST_F(TcoTimer, AStuckTimerNeverRunsOut) {
    // Set before the start, so the timer is stuck for the whole run. The wait then lasts fifty
    // times the count of 2.
    models.tco().SetTimerStuck(true);
    Start(2);
    Wait(100 * PERIOD_NS);
    EXPECT_EQ(Status1() & TCO1_STATUS_TIMEOUT, 0);
}

Scenario Locked() {
    Scenario scenario;
    scenario.pch.dmiLocked = true;
    // Only the first of the four ranges is filled, so the test can compare a set register and an
    // empty one.
    scenario.pch.lpcGeneric = {0x000C06A1, 0, 0, 0};
    return scenario;
}

class DmiLock : public ModelsFixture {
protected:
    DmiLock() : ModelsFixture(Locked()) {}
};

TEST_F(DmiLock, TheCopiesIgnoreWritesOnceLocked) {
    // Every sideband port owns 64 KiB of the window, so the port number is shifted up by 16 and
    // the register offset is added. It is widened to 32 bits first to keep the shift unsigned.
    constexpr uint32_t DMI = SIDEBAND_WINDOW_BASE + (uint32_t{SIDEBAND_DMI} << 16);
    EXPECT_EQ(bus.MemRead(DMI + DMI_LOCK, 32), DMI_SECURED_REGISTER_LOCK);
    EXPECT_EQ(bus.MemRead(DMI + DMI_LPC_GENERIC_RANGE0, 32), 0x000C06A1u);
    EXPECT_EQ(Config(31, 0, LPC_GENERIC_RANGE0, 32), 0x000C06A1u) << "both sides power on alike";
    for (const uint32_t offset : {DMI_LPC_GENERIC_RANGE0 + 4, DMI_LPC_IO_ENABLES, DMI_ACPI_BASE}) {
        const uint64_t before = bus.MemRead(DMI + offset, 16);
        bus.MemWrite(DMI + offset, 16, 0x0010);
        EXPECT_EQ(bus.MemRead(DMI + offset, 16), before) << std::hex << offset;
        // If a register already held 0x0010, an accepted write would look the same as an ignored
        // one, and the check above would prove nothing.
        EXPECT_NE(before, 0x0010u);
    }
    // Releases the lock directly in the model and repeats a write to one of the same registers, to
    // show that it was the lock that stopped it.
    models.dmi().SetLocked(false);
    bus.MemWrite(DMI + DMI_LPC_IO_ENABLES, 16, 0x3F0F);
    EXPECT_EQ(bus.MemRead(DMI + DMI_LPC_IO_ENABLES, 16), 0x3F0Fu);
}

// The stage that locked the DMI before the module placed the bases first, unless the scenario
// says it did not; a TCO base locked unplaced stays so either way.
struct LockedAtPowerOnCase {
    // Becomes part of the generated test name, so it has to be unique and made of letters and
    // digits.
    std::string name;
    uint16_t lpcDeviceId;
    bool basesUnplaced;
    bool tcoLocked;
    // No value means that the base was not placed: the register then reads 0 and the PWRM enable
    // is off.
    std::optional<uint32_t> pwrmBase;
    std::optional<uint16_t> tcoBase;
    // DMI copies: ACPI base and destination, PWRM base and destination, TCO base.
    uint32_t dmiAcpi, dmiAcpiDestination, dmiPwrm, dmiPwrmDestination;
    uint16_t dmiTco;
};

// The DMI copies encode the bases in their own form. A PWRM base of 0xFE000000 appears as
// 0xFE00FE00, with its upper half 0xFE00 in both halves, and a TCO base of 0x400 as 0x0402. The
// destinations depend on the PCH, 0x23A8 for the full one and 0x23A0 for the compact one, and the
// PWRM destination is the same value with bit 31 set.
const LockedAtPowerOnCase LOCKED_AT_POWER_ON[] = {
    {"Placed", 0xA143, false, false, 0xFE000000, 0x400, 0x00FC1801, 0x23A8, 0xFE00FE00, 0x800023A8,
     0x0402},
    {"PlacedCompact", 0x9D48, false, false, 0xFE000000, 0x400, 0x00FC1801, 0x23A0, 0xFE00FE00,
     0x800023A0, 0x0402},
    {"TcoLockedUnplaced", 0xA143, false, true, 0xFE000000, std::nullopt, 0x00FC1801, 0x23A8,
     0xFE00FE00, 0x800023A8, 0},
    {"Unplaced", 0xA143, true, false, std::nullopt, std::nullopt, 0, 0, 0, 0, 0},
};

Scenario LockedAtPowerOn(const LockedAtPowerOnCase& c) {
    Scenario scenario;
    scenario.lpcDeviceId = c.lpcDeviceId;
    scenario.pch.dmiLocked = true;
    scenario.pch.basesUnplaced = c.basesUnplaced;
    scenario.pch.tcoLocked = c.tcoLocked;
    return scenario;
}

class DmiLockedAtPowerOn : public ModelsFixture,
                           public testing::WithParamInterface<LockedAtPowerOnCase> {
protected:
    // GetParam is static in GoogleTest, so it can be called here while the base classes are still
    // being constructed.
    DmiLockedAtPowerOn() : ModelsFixture(LockedAtPowerOn(GetParam())) {}
};

INSTANTIATE_TEST_SUITE_P(Stages, DmiLockedAtPowerOn, testing::ValuesIn(LOCKED_AT_POWER_ON),
                         [](const auto& info) { return info.param.name; });

TEST_P(DmiLockedAtPowerOn, TheBasesAreAsTheLockingStageLeftThem) {
    const LockedAtPowerOnCase& c = GetParam();
    constexpr uint32_t DMI = SIDEBAND_WINDOW_BASE + (uint32_t{SIDEBAND_DMI} << 16);

    EXPECT_EQ(models.pmc().AcpiBase(), 0x1800) << "decoded at power-on in every case";
    // 0x1808 is the ACPI base 0x1800 plus 8. A port nobody claims would read all ones, so a zero
    // top byte shows that the 24-bit timer is there.
    EXPECT_EQ(bus.IoRead(0x1808, 32) & 0xFF000000, 0u) << "the PM timer answers";
    EXPECT_EQ(models.pmc().PwrmBase(), c.pwrmBase);
    EXPECT_EQ(Config(31, 2, PMC_PWRM_BASE, 32), c.pwrmBase.value_or(0));
    EXPECT_EQ(Config(31, 2, PMC_ACPI_CONTROL, 16) & PMC_PWRM_ENABLE,
              c.pwrmBase ? PMC_PWRM_ENABLE : 0u);
    // Read only for its effect on the trace; the check that follows looks at whether anyone
    // claimed it.
    bus.MemRead(EARLIER_STAGE_PWRM_BASE + PWRM_GPIO_GPE_MAP, 32);
    EXPECT_EQ(LastUnclaimed(), !c.pwrmBase) << "the GPE group map decodes where placed";
    EXPECT_EQ(models.smbus().TcoBase(), c.tcoBase);
    // The I/O indicator bit reads as set even for an unplaced base, so the register is never
    // compared with plain 0.
    EXPECT_EQ(Config(31, 4, TCO_BASE, 16), c.tcoBase.value_or(0) | IO_BASE_INDICATOR);
    // A placed TCO base is also a locked one, whether or not the scenario asks for the TCO lock.
    // The scenario's flag alone locks it without a base.
    EXPECT_EQ(models.smbus().TcoLocked(), c.tcoLocked || c.tcoBase.has_value());
    bus.IoRead(EARLIER_STAGE_TCO_BASE + TCO1_CONTROL, 16);
    EXPECT_EQ(LastUnclaimed(), !c.tcoBase);
    EXPECT_EQ(bus.MemRead(DMI + DMI_ACPI_BASE, 32), c.dmiAcpi);
    EXPECT_EQ(bus.MemRead(DMI + DMI_ACPI_DESTINATION, 32), c.dmiAcpiDestination);
    EXPECT_EQ(bus.MemRead(DMI + DMI_PWRM_BASE, 32), c.dmiPwrm);
    EXPECT_EQ(bus.MemRead(DMI + DMI_PWRM_DESTINATION, 32), c.dmiPwrmDestination);
    EXPECT_EQ(bus.MemRead(DMI + DMI_TCO_BASE, 16), c.dmiTco);

    // Locked: neither the TCO base nor the DMI copies take the module's writes.
    SetConfig(31, 4, TCO_BASE, 16, 0x0501);
    bus.MemWrite(DMI + DMI_PWRM_BASE, 32, 0xFD00FD00);
    EXPECT_EQ(models.smbus().TcoBase(), c.tcoBase);
    EXPECT_EQ(bus.MemRead(DMI + DMI_PWRM_BASE, 32), c.dmiPwrm);
}

TEST(DmiUnlockedAtPowerOn, NoStagePlacedTheBasesWhateverBasesUnplacedSays) {
    // The flag only matters together with a locked DMI, which this scenario leaves off, so both
    // values must give the same empty registers.
    for (const bool basesUnplaced : {false, true}) {
        Scenario scenario;
        scenario.pch.basesUnplaced = basesUnplaced;
        Clock clock;
        // No bus is attached; the registers are read straight from the models through Get.
        BoardModels models(scenario, clock);
        EXPECT_EQ(models.pmc().Get(PMC_PWRM_BASE, 32), 0u);
        EXPECT_EQ(models.pmc().Get(PMC_ACPI_CONTROL, 16) & PMC_PWRM_ENABLE, 0u);
        EXPECT_EQ(models.smbus().TcoBase(), std::nullopt);
        EXPECT_FALSE(models.smbus().TcoLocked());
        EXPECT_EQ(models.dmi().Get(DMI_PWRM_BASE, 32), 0u);
        EXPECT_EQ(models.dmi().Get(DMI_ACPI_BASE, 32), 0u);
    }
}

class Psf : public ModelsFixture {};

TEST_F(Psf, TheFunctionDisableBitHidesTheFunctionAndItsBar) {
    // The PSF register at 0x41C belongs to function 1 of device 22, the same function that the
    // test gives a BAR below.
    constexpr uint32_t PSF_HECI2 = SIDEBAND_WINDOW_BASE + (uint32_t{SIDEBAND_PSF1} << 16) + 0x41C;
    SetConfig(22, 1, PCI_BAR0, 32, 0xFED1B000);
    SetConfig(22, 1, PCI_COMMAND, 16, PCI_COMMAND_MEMORY_SPACE);
    EXPECT_EQ(models.heci(1).RegistersBase(), 0xFED1B000u);

    bus.MemWrite(PSF_HECI2, 32, PSF_FUNCTION_DISABLE);
    EXPECT_EQ(Config(22, 1, PCI_VENDOR_ID, 32), 0xFFFFFFFFu);
    EXPECT_TRUE(LastUnclaimed());
    // 0xFED1B800 lies inside the 4 KiB block at 0xFED1B000, so the registers must vanish together
    // with the configuration space.
    bus.MemRead(0xFED1B800, 32);
    EXPECT_TRUE(LastUnclaimed());
    EXPECT_TRUE(models.me().Hidden(1));

    bus.MemWrite(PSF_HECI2, 32, 0);
    EXPECT_EQ(Config(22, 1, PCI_VENDOR_ID, 16), PCH_VENDOR_ID);
    // The BAR was not programmed again, so its value and the memory enable must have survived
    // while the function was hidden.
    EXPECT_EQ(models.heci(1).RegistersBase(), 0xFED1B000u);
}

// For function 4 the offset is 0x71C on the compact series and 0x31C on the full one. An
// unsupported series still yields an offset.
TEST(PsfRegisters, EachSeriesPlacesTheMeFunctionsElsewhere) {
    EXPECT_EQ(PsfMeFunctionRegister(PCH_SERIES_COMPACT, 4), 0x71Cu);
    EXPECT_EQ(PsfMeFunctionRegister(PCH_SERIES_FULL, 4), 0x31Cu);
    EXPECT_EQ(PsfMeFunctionRegister(PCH_SERIES_UNSUPPORTED, 0), 0x61Cu);
}

Scenario BusyFor(int32_t reads) {
    Scenario scenario;
    scenario.me.busyReads = reads;
    return scenario;
}

class HeciBusy : public ModelsFixture {
protected:
    HeciBusy() : ModelsFixture(BusyFor(2)) {
        SetConfig(22, 0, PCI_BAR0, 32, 0xFED1A000);
        SetConfig(22, 0, PCI_COMMAND, 16, PCI_COMMAND_MEMORY_SPACE);
    }
    // Returns the raw register and has a side effect: while a transition is pending, each call
    // uses up one of the busy reads. Adding or removing a call changes what the later ones see.
    uint64_t Idle() { return bus.MemRead(0xFED1A000 + HECI_D0I3_CONTROL, 32); }
};

TEST_F(HeciBusy, BusyForTheScenarioReadsAfterPowerOnAndAfterEachWrite) {
    // With a busy count of 2, the first two reads carry the busy bit and the third does not.
    EXPECT_EQ(Idle(), HECI_D0I3_IDLE_REQUEST | HECI_D0I3_BUSY) << "powers on idle";
    EXPECT_EQ(Idle(), HECI_D0I3_IDLE_REQUEST | HECI_D0I3_BUSY);
    EXPECT_EQ(Idle(), HECI_D0I3_IDLE_REQUEST);
    // The value leaves out the idle request, so that bit is cleared. The busy count starts again,
    // and after two busy reads the register is 0.
    bus.MemWrite(0xFED1A000 + HECI_D0I3_CONTROL, 32, HECI_D0I3_BUSY);
    EXPECT_EQ(Idle(), HECI_D0I3_BUSY) << "busy is not writable, but a write starts a transition";
    EXPECT_EQ(Idle(), HECI_D0I3_BUSY);
    EXPECT_EQ(Idle(), 0u);
}

} // namespace
} // namespace vboard
