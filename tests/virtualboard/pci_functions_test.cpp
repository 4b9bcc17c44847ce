// The PCI functions of the board: identities from the scenario, absent functions, the LPC and
// host-bridge registers the module programs, and the HECI BARs with their register blocks.
#include "ModelsFixture.h"

#include <vector>

namespace vboard {
namespace {

struct Identity {
    uint32_t device;
    uint32_t function;
    uint16_t deviceId;
};

// One PCH and the configuration-space identities that its board must show for it.
struct IdentityCase {
    const char* what;
    uint16_t lpcDeviceId;
    uint8_t lpcRevisionId;
    std::vector<Identity> functions;
};

// The scenario sets only the LPC device id and revision. The ids of the other functions must
// follow from these: 0xA143 brings 0xA13A for 22:0, and 0x9D48 brings 0x9D3A.
const IdentityCase IDENTITY_CASES[] = {
    {"full PCH",
     0xA143,
     0x31,
     {{0, 0, 0x191F},
      {22, 0, 0xA13A},
      {22, 1, 0xA13B},
      {22, 4, 0xA13E},
      {31, 0, 0xA143},
      {31, 2, 0xA121}}},
    {"compact PCH",
     0x9D48,
     0x21,
     {{0, 0, 0x1904},
      {22, 0, 0x9D3A},
      {22, 1, 0x9D3B},
      {22, 4, 0x9D3E},
      {31, 0, 0x9D48},
      {31, 2, 0x9D21}}},
};

TEST(PciFunctions, IdentitiesFollowThePchOfTheScenario) {
    for (const IdentityCase& c : IDENTITY_CASES) {
        SCOPED_TRACE(c.what);
        Scenario scenario;
        scenario.lpcDeviceId = c.lpcDeviceId;
        scenario.lpcRevisionId = c.lpcRevisionId;
        Clock clock;
        Trace trace;
        Bus bus(clock, trace);
        BoardModels models(scenario, clock);
        models.Attach(bus);
        for (const Identity& f : c.functions) {
            // Labels a failure with the usual combined number, for example 22 * 8 + 4 = 180 for
            // function 4 of device 22.
            SCOPED_TRACE(f.device * 8 + f.function);
            // A 32-bit read at the vendor id returns both ids at once, the device id in the upper
            // half and the vendor id in the lower.
            EXPECT_EQ(bus.MemRead(ConfigAddress(f.device, f.function, PCI_VENDOR_ID), 32),
                      uint32_t{f.deviceId} << 16 | PCH_VENDOR_ID);
        }
        EXPECT_EQ(bus.MemRead(ConfigAddress(31, 0, PCI_REVISION_ID), 8), c.lpcRevisionId);
    }
}

class PciFunctionsBoard : public ModelsFixture {};

TEST_F(PciFunctionsBoard, FunctionsNotOnTheBoardReadAllOnes) {
    for (uint32_t function : {5u, 6u, 7u}) {
        EXPECT_EQ(Config(22, function, PCI_VENDOR_ID, 32), 0xFFFFFFFFu);
        EXPECT_TRUE(LastUnclaimed());
    }
}

TEST_F(PciFunctionsBoard, LpcDecodesHoldTheirWritableBits) {
    SetConfig(31, 0, LPC_IO_DECODE, 16, 0x0010);
    // All bits are written but only 0x3F0F is kept; the other bits are not writable.
    SetConfig(31, 0, LPC_IO_ENABLES, 16, 0xFFFF);
    SetConfig(31, 0, LPC_GENERIC_RANGE0 + 8, 32, 0x000C06A1);
    SetConfig(31, 0, LPC_BIOS_DECODE, 16, 0xFFCF);
    EXPECT_EQ(Config(31, 0, LPC_IO_DECODE, 16), 0x0010u);
    EXPECT_EQ(Config(31, 0, LPC_IO_ENABLES, 16), 0x3F0Fu);
    EXPECT_EQ(Config(31, 0, LPC_GENERIC_RANGE0 + 8, 32), 0x000C06A1u);
    // The range between the first and the third was not written, so it must still be 0. This shows
    // that the ranges do not share storage.
    EXPECT_EQ(Config(31, 0, LPC_GENERIC_RANGE0 + 4, 32), 0u);
    EXPECT_EQ(Config(31, 0, LPC_BIOS_DECODE, 16), 0xFFCFu);
}

TEST_F(PciFunctionsBoard, HostBridgeLegacyRegionRegistersAreBytes) {
    SetConfig(0, 0, 0x80, 8, 0x30);
    SetConfig(0, 0, 0x85, 8, 0x33);
    SetConfig(0, 0, 0x86, 8, 0x33);
    EXPECT_EQ(Config(0, 0, 0x80, 32), 0x00000030u);
    // Byte 0x85 lands in bits 15:8 and byte 0x86 in bits 23:16, so the read at 0x84 gives
    // 0x00333300.
    EXPECT_EQ(Config(0, 0, 0x84, 32), 0x00333300u);
    SetConfig(0, 0, 0x87, 8, 0xFF); // past the seven registers
    EXPECT_EQ(Config(0, 0, 0x87, 8), 0u);
}

class Heci : public ModelsFixture {};

constexpr uint32_t HECI0_BAR = 0xFED1A000;

TEST_F(Heci, BarReadsBackAs64BitMemoryBar) {
    // The low bits of a memory BAR are fixed: the 1 written here is dropped, and the type field
    // reads back as 4 for a 64-bit BAR.
    SetConfig(22, 0, PCI_BAR0, 32, 0xFED1A001);
    EXPECT_EQ(Config(22, 0, PCI_BAR0, 32), 0xFED1A004u);
    EXPECT_EQ(Config(22, 0, PCI_BAR0 + 4, 32), 0u);
    SetConfig(22, 0, PCI_BAR0, 32, 0xFFFFFFFF); // sizing: 4 KiB
    // The address bits that stay 0 give the size: with the type bits masked off, 0xFFFFF000
    // inverted plus 1 is 0x1000.
    EXPECT_EQ(Config(22, 0, PCI_BAR0, 32), 0xFFFFF004u);
}

TEST_F(Heci, RegistersDecodeAtTheBarWhileMemorySpaceIsOn) {
    SetConfig(22, 0, PCI_BAR0, 32, HECI0_BAR | 1);
    // The BAR already holds the address, but memory space is still off, so nothing may answer.
    bus.MemRead(HECI0_BAR + HECI_D0I3_CONTROL, 32);
    EXPECT_TRUE(LastUnclaimed());

    // The 32-bit write also covers the status register above the command. Only the command half is
    // checked, and its 6 includes the memory-space bit.
    SetConfig(22, 0, PCI_COMMAND, 32, 0x00000006);
    EXPECT_EQ(Config(22, 0, PCI_COMMAND, 16), 0x0006u);
    EXPECT_EQ(models.heci(0).RegistersBase(), HECI0_BAR);
    bus.MemWrite(HECI0_BAR + HECI_D0I3_CONTROL, 32, 0x5);
    // Only the idle request remains of the 0x5 written, because the busy bit cannot be set by a
    // write.
    EXPECT_EQ(bus.MemRead(HECI0_BAR + HECI_D0I3_CONTROL, 32), HECI_D0I3_IDLE_REQUEST);
    EXPECT_FALSE(LastUnclaimed());

    SetConfig(22, 0, PCI_BAR0, 32, 0xFED2A000); // the block moves with the BAR
    bus.MemRead(HECI0_BAR + HECI_D0I3_CONTROL, 32);
    EXPECT_TRUE(LastUnclaimed());
    // The register keeps its value across the move; only its address changed.
    EXPECT_EQ(bus.MemRead(0xFED2A000 + HECI_D0I3_CONTROL, 32), HECI_D0I3_IDLE_REQUEST);

    // A byte write is enough to turn memory space off, since that bit is in the low byte of the
    // command.
    SetConfig(22, 0, PCI_COMMAND, 8, 0);
    bus.MemRead(0xFED2A000 + HECI_D0I3_CONTROL, 32);
    EXPECT_TRUE(LastUnclaimed());
}

TEST_F(Heci, BarAbove4GiBOrCollidingDecodesNowhere) {
    // Memory space is on for both functions from the start, so from here on only the BAR values
    // decide what decodes.
    SetConfig(22, 0, PCI_COMMAND, 16, PCI_COMMAND_MEMORY_SPACE);
    SetConfig(22, 1, PCI_COMMAND, 16, PCI_COMMAND_MEMORY_SPACE);
    SetConfig(22, 0, PCI_BAR0, 32, HECI0_BAR);
    // An upper half of 1 puts the base at 0x1FED1A000, beyond 32-bit addresses, and the model then
    // reports no base at all.
    SetConfig(22, 0, PCI_BAR0 + 4, 32, 1);
    EXPECT_FALSE(models.heci(0).RegistersBase().has_value());

    SetConfig(22, 0, PCI_BAR0 + 4, 32, 0);
    SetConfig(22, 1, PCI_BAR0, 32, HECI0_BAR); // the same base as function 0
    EXPECT_EQ(models.heci(0).RegistersBase(), HECI0_BAR);
    // When two functions claim the same base, function 0 keeps it and function 1 gets none.
    EXPECT_FALSE(models.heci(1).RegistersBase().has_value());
}

} // namespace
} // namespace vboard
