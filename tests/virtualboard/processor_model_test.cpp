// The processor model as a scenario shapes it: signature, SMX, GETSEC capabilities and MSRs.
#include "ModelsFixture.h"

#include "bus/BootAbort.h"
#include "devices/Processor.h"

namespace vboard {
namespace {

// Boots nothing: it shapes the processor through a scenario and reads it back with CPUID, MSR and
// GETSEC accesses on the bus. WithCpu puts a CPU part and an LPC device ID into an otherwise
// default scenario, which the fixtures pass to ModelsFixture before a test body runs. GETSEC is
// issued only after SMXE is set in CR4.
Scenario WithCpu(CpuScenario cpu, uint16_t lpcDeviceId = 0xA143) {
    Scenario scenario;
    scenario.cpu = std::move(cpu);
    scenario.lpcDeviceId = lpcDeviceId;
    return scenario;
}

class ProcessorDefaults : public ModelsFixture {};

TEST_F(ProcessorDefaults, DesktopSignatureWithSmxAndThePowerOnMsrs) {
    const auto leaf1 = bus.Cpuid(1);
    EXPECT_EQ(leaf1[0], CPUID_SIGNATURE_DESKTOP);
    EXPECT_NE(leaf1[2] & CPUID_SMX, 0u);
    EXPECT_EQ(bus.ReadMsr(0x3A), 0u);
    EXPECT_EQ(bus.ReadMsr(0xFE), 0x1D0Au);
    EXPECT_EQ(bus.ReadMsr(0x1FB), 0xE0u);
    bus.SetCr4(CR4_SMXE);
    EXPECT_EQ(bus.GetSec(0, 0), 0u);
}

class MobileProcessor : public ModelsFixture {
protected:
    // The CPU part stays empty, so the device ID 0x9D48 alone must bring the mobile signature.
    MobileProcessor() : ModelsFixture(WithCpu({}, 0x9D48)) {}
};

TEST_F(MobileProcessor, TheCompactPchBringsTheMobileSignature) {
    EXPECT_EQ(bus.Cpuid(1)[0], CPUID_SIGNATURE_MOBILE);
}

class ScenarioProcessor : public ModelsFixture {
protected:
    ScenarioProcessor()
        : ModelsFixture(WithCpu({.signature = 0x000906E9,
                                 .smx = true,
                                 .getsecCapabilities = 0x1FD,
                                 .msrs = {{0x3A, 0x40001}, {0x1234, 7}}})) {}
};

TEST_F(ScenarioProcessor, NamedValuesReplaceThePowerOnOnesAndTheRestStay) {
    EXPECT_EQ(bus.Cpuid(1)[0], 0x000906E9u);
    EXPECT_EQ(bus.ReadMsr(0x3A), 0x40001u);
    EXPECT_EQ(bus.ReadMsr(0x1234), 7u);
    EXPECT_EQ(bus.ReadMsr(0xFE), 0x1D0Au);
    bus.SetCr4(CR4_SMXE);
    EXPECT_EQ(bus.GetSec(0, 0), 0x1FDu);
}

CpuScenario CpuWithoutSmx() {
    CpuScenario cpu;
    cpu.smx = false;
    // Nonzero, so the later #UD comes from the missing SMX and not from empty capabilities.
    cpu.getsecCapabilities = 1;
    return cpu;
}

class ProcessorWithoutSmx : public ModelsFixture {
protected:
    ProcessorWithoutSmx() : ModelsFixture(WithCpu(CpuWithoutSmx())) {}
};

TEST_F(ProcessorWithoutSmx, OnlyTheSmxBitIsClearAndGetSecRaisesUd) {
    const auto leaf1 = bus.Cpuid(1);
    EXPECT_EQ(leaf1[2] & CPUID_SMX, 0u);
    // Putting the bit back must give the full feature word: 0x77FAFBBF | 0x40 = 0x77FAFBFF.
    EXPECT_EQ(leaf1[2] | CPUID_SMX, 0x77FAFBFFu);
    bus.SetCr4(CR4_SMXE);
    EXPECT_THROW(bus.GetSec(0, 0), BootAbort);
}

} // namespace
} // namespace vboard
