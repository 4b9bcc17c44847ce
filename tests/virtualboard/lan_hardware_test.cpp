// The hardware the PCH policy reads to find the integrated LAN: PWRM + 0x644, the LAN strap of
// flexible-I/O port 0xCF, the SPI controller's BAR0 and its register 0x60; and the external
// tuning PPI the PCH policy update may call.
#include "FoundationFixture.h"
#include "ModelsFixture.h"
#include "peers/OtherModules.h"
#include "pi/Guids.h"
#include "policy/ExternalTuningPpi.h"

#include <gtest/gtest.h>

#include <memory>

namespace vboard {
namespace {

// The tests place PWRM here themselves and address its registers relative to this base.
constexpr uint32_t PWRM = 0xFE000000;

// Each register gets a different value, so a read that reaches the wrong one shows up as a
// mismatch.
Scenario LanScenario() {
    Scenario scenario;
    scenario.pch.lanStrap = 0xB0000000;
    scenario.pch.spi0x60 = 0x00007FFF;
    scenario.pch.pwrm0x644 = 0x00000001;
    return scenario;
}

class LanHardware : public ModelsFixture {
protected:
    LanHardware() : ModelsFixture(LanScenario()) {}

    // The base goes in before decoding is switched on. The second write covers the whole 16-bit
    // register, so it carries the ACPI enable along with the PWRM enable.
    void PlacePwrm() {
        SetConfig(31, 2, PMC_PWRM_BASE, 32, PWRM);
        SetConfig(31, 2, PMC_ACPI_CONTROL, 16, PMC_ACPI_ENABLE | PMC_PWRM_ENABLE);
    }
};

TEST_F(LanHardware, TheStrapsReadAsTheScenarioGivesThemAndIgnoreWrites) {
    PlacePwrm();
    EXPECT_EQ(bus.MemRead(PWRM + 0x644, 32), 1u);
    bus.MemWrite(PWRM + 0x644, 32, 0);
    EXPECT_EQ(bus.MemRead(PWRM + 0x644, 32), 1u);
    // This is the sideband window's view of port 0xCF: 0xFD000000 + (0xCF << 16) + 0x200 =
    // 0xFDCF0200.
    EXPECT_EQ(bus.MemRead(0xFDCF0200, 32), 0xB0000000u);
    bus.MemWrite(0xFDCF0200, 32, 0);
    EXPECT_EQ(bus.MemRead(0xFDCF0200, 32), 0xB0000000u);
    EXPECT_FALSE(LastUnclaimed());
}

TEST_F(LanHardware, SpiRegistersDecodeAtBar0WhileMemorySpaceIsOn) {
    EXPECT_EQ(Config(31, 5, 0x10, 32), SPI_BAR0_POWER_ON);
    EXPECT_EQ(bus.MemRead(SPI_BAR0_POWER_ON + 0x60, 32), 0x7FFFu);
    EXPECT_FALSE(LastUnclaimed());
    SetConfig(31, 5, 0x10, 32, 0xFE020FFF); // the low 12 bits are not writable
    EXPECT_EQ(Config(31, 5, 0x10, 32), 0xFE020000u);
    EXPECT_EQ(bus.MemRead(0xFE020060, 32), 0x7FFFu);
    // The value is dropped on purpose. The read only shows that the old base stopped decoding once
    // BAR0 moved.
    bus.MemRead(SPI_BAR0_POWER_ON + 0x60, 32);
    EXPECT_TRUE(LastUnclaimed());
    // Writing 0 to the command register turns memory space off, so the same address that just
    // answered 0x7FFF now reads all ones and goes unclaimed.
    SetConfig(31, 5, 0x04, 16, 0);
    EXPECT_EQ(bus.MemRead(0xFE020060, 32), 0xFFFFFFFFu);
    EXPECT_TRUE(LastUnclaimed());
}

class ExternalTuningTest : public FoundationTest {
protected:
    // PowerOn has to come first, because the modules are built on the foundation it leaves behind.
    ExternalTuningTest() {
        PowerOn(scenario);
        modules = std::make_unique<OtherModules>(*foundation, scenario, clock);
    }

    Scenario scenario;
    Clock clock;
    // Declared after the scenario and the clock, so it is destroyed before the two objects it was
    // constructed with.
    std::unique_ptr<OtherModules> modules;
};

TEST_F(ExternalTuningTest, TheEntryAt0x20RecordsItsRequestAndClearsBothOutputs) {
    ASSERT_EQ(modules->InstallExternalTuningPpi(), STATUS_SUCCESS);
    void* located = nullptr;
    ASSERT_EQ(Table().LocatePpi(Services(), &EXTERNAL_TUNING_PPI_GUID, 0, nullptr, &located),
              STATUS_SUCCESS);
    const auto* tuning = static_cast<const ExternalTuningPpi*>(located);
    // Both outputs start as all ones, so reading 0 afterwards proves that the call wrote them.
    uint32_t first = 0xFFFFFFFF;
    uint32_t second = 0xFFFFFFFF;
    EXPECT_EQ(tuning->Tune(tuning, 1, &first, &second), STATUS_SUCCESS);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    ASSERT_EQ(modules->externalTuning().Calls().size(), 1u);
    EXPECT_EQ(modules->externalTuning().Calls()[0].request, 1u);
    EXPECT_TRUE(foundation->defects().Messages().empty());

    using AnyEntry = uint32_t (*)(uint32_t, uint32_t);
    // An entry other than Tune is called through a plain two-argument signature. It must return an
    // error and leave one defect message, where the Tune call above left none.
    EXPECT_EQ(reinterpret_cast<AnyEntry>(Addr(tuning->Entries[0]))(0, 0), STATUS_UNSUPPORTED);
    EXPECT_EQ(foundation->defects().Messages().size(), 1u);
}

TEST_F(ExternalTuningTest, NotInstalledItIsNotFound) {
    void* located = nullptr;
    EXPECT_NE(Table().LocatePpi(Services(), &EXTERNAL_TUNING_PPI_GUID, 0, nullptr, &located),
              STATUS_SUCCESS);
}

} // namespace
} // namespace vboard
