// The RTC's CMOS RAM through its index/data pairs and their aliases, as the module reaches it.
#include "ModelsFixture.h"

namespace vboard {
namespace {

// Reaches the CMOS bytes two ways, through index/data port pairs on the bus and directly through
// the RTC model, and checks that both see the same storage. The helpers write the index port first
// and then use the port above it, so each access selects its own byte. The tests cover bank and
// alias mapping, the NMI bit, power-on contents and the registers that ignore writes.
class RtcCmosPorts : public ModelsFixture {
protected:
    uint8_t Read(uint16_t indexPort, uint8_t index) {
        bus.IoWrite(indexPort, 8, index);
        return static_cast<uint8_t>(bus.IoRead(indexPort + 1, 8));
    }
    void Write(uint16_t indexPort, uint8_t index, uint8_t value) {
        bus.IoWrite(indexPort, 8, index);
        bus.IoWrite(indexPort + 1, 8, value);
    }
};

struct BankCase {
    uint16_t indexPort;
    uint8_t index;
    uint8_t ramByte; // what the pair reaches
};

TEST_F(RtcCmosPorts, EachPairReachesItsBankAndTheAliasesTheSameBytes) {
    // The upper pairs force bit 7 of the index: through 0x72, both 0x05 and 0x85 reach byte 0x85.
    const BankCase cases[] = {
        {0x70, 0x40, 0x40}, {0x70, 0xC0, 0x40}, // bit 7 of 0x70 is the NMI bit, not the index
        {0x74, 0x40, 0x40}, {0x72, 0x05, 0x85}, {0x72, 0x85, 0x85}, {0x76, 0x7F, 0xFF},
    };
    uint8_t value = 0x11;
    for (const BankCase& c : cases) {
        SCOPED_TRACE(c.indexPort);
        Write(c.indexPort, c.index, value);
        EXPECT_EQ(models.rtc().Byte(c.ramByte), value);
        // Changed behind the ports, so the read must fetch the stored byte and cannot pass by
        // echoing the last data written.
        models.rtc().SetByte(c.ramByte, static_cast<uint8_t>(value + 1));
        EXPECT_EQ(Read(c.indexPort, c.index), value + 1);
        EXPECT_FALSE(LastUnclaimed());
        // Gives 0x11, 0x33, 0x55 and so on, so a byte left by an earlier case on the same address
        // never matches.
        value = static_cast<uint8_t>(value + 0x22);
    }
}

TEST_F(RtcCmosPorts, TheNmiBitComesOnlyFromPort0x70AndIndexPortsReadBack) {
    // 0x8E is the NMI bit plus index 0x0E; the alias reads back the index alone.
    bus.IoWrite(0x70, 8, 0x8E);
    EXPECT_TRUE(models.rtc().NmiDisabled());
    EXPECT_EQ(bus.IoRead(0x74, 8), 0x0Eu);
    bus.IoWrite(0x74, 8, 0x10);
    EXPECT_TRUE(models.rtc().NmiDisabled());
    // The same 0x10 went through 0x74 without effect on the NMI bit; only here does its clear bit
    // 7 count.
    bus.IoWrite(0x70, 8, 0x10);
    EXPECT_FALSE(models.rtc().NmiDisabled());
    bus.IoWrite(0x72, 8, 0x33);
    EXPECT_EQ(bus.IoRead(0x76, 8), 0x33u);
}

TEST_F(RtcCmosPorts, PowersOnWithAValidClockAndZeroedRam) {
    EXPECT_EQ(Read(0x70, 0x0A), 0x26);
    EXPECT_EQ(Read(0x70, 0x0B), 0x02);
    EXPECT_EQ(Read(0x70, 0x0D), 0x80);
    EXPECT_EQ(Read(0x70, 0x09), 0x26); // the year, BCD
    // Starts above the clock and registers A to D. The counter is wider than a byte so that it can
    // reach 0x100 and end the loop.
    for (uint32_t index = 0x0E; index < 0x100; ++index) {
        ASSERT_EQ(models.rtc().Byte(static_cast<uint8_t>(index)), 0) << index;
    }
}

TEST_F(RtcCmosPorts, RegistersCAndDIgnoreWrites) {
    Write(0x70, 0x0C, 0xFF);
    Write(0x70, 0x0D, 0x00);
    EXPECT_EQ(Read(0x70, 0x0C), 0x00);
    EXPECT_EQ(Read(0x70, 0x0D), 0x80);
    Write(0x72, 0x0D, 0x5A); // the upper bank's 0x8D is plain RAM
    EXPECT_EQ(models.rtc().Byte(0x8D), 0x5A);
}

} // namespace
} // namespace vboard
