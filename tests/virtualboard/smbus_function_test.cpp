// Device 31 function 4: where the SMBus host controller's ports decode, and the TCO base with its
// lock and enable.
#include "ModelsFixture.h"

namespace vboard {
namespace {

// Programs the SMBus function's configuration registers and checks which I/O ranges result, by the
// model's optional bases and, for the host ports, by whether a bus read goes unclaimed. The host
// range needs both a nonzero base and I/O space enable; the TCO range needs its own enable, and
// its base can be locked. LastUnclaimed speaks of the latest access, so each probe comes right
// before its check.
class SmbusFunctionTest : public ModelsFixture {
protected:
    uint64_t Reg(uint32_t reg, unsigned width) { return Config(31, 4, reg, width); }
    void SetReg(uint32_t reg, unsigned width, uint64_t value) {
        SetConfig(31, 4, reg, width, value);
    }
};

TEST_F(SmbusFunctionTest, HostPortsDecodeOnlyWithIoSpaceAndABase) {
    EXPECT_EQ(Reg(SMBUS_BASE, 32), 0x00000001u) << "power-on: no base, I/O-space indicator";
    bus.IoRead(0xEFA0, 8);
    EXPECT_TRUE(LastUnclaimed());

    SetReg(SMBUS_BASE, 16, 0xEFA0);
    bus.IoRead(0xEFA0, 8);
    EXPECT_TRUE(LastUnclaimed()) << "a base without I/O space enable decodes nothing";

    SetReg(PCI_COMMAND, 8, 0x01);
    EXPECT_EQ(models.smbus().HostBase(), 0xEFA0);
    EXPECT_EQ(bus.IoRead(0xEFA0, 8), 0u);
    EXPECT_FALSE(LastUnclaimed());
    bus.IoRead(0xEFC0, 8);
    EXPECT_TRUE(LastUnclaimed()) << "the block is 32 ports";

    // Bits 4:1 are not part of the base; bit 0 stays 1.
    SetReg(SMBUS_BASE, 32, 0x0000EFBF);
    // 0xEFBF loses bits 4:1 and becomes 0xEFA1, which is base 0xEFA0 plus the indicator bit.
    EXPECT_EQ(Reg(SMBUS_BASE, 32), 0x0000EFA1u);

    SetReg(PCI_COMMAND, 8, 0x00);
    EXPECT_FALSE(models.smbus().HostBase().has_value());
    // I/O space goes back on first, so the empty result below can only come from the zero base.
    SetReg(PCI_COMMAND, 8, 0x01);
    SetReg(SMBUS_BASE, 32, 0x00000001);
    EXPECT_FALSE(models.smbus().HostBase().has_value()) << "base 0 decodes nowhere";
}

TEST_F(SmbusFunctionTest, TcoBaseFollowsItsEnableAndTheLockFreezesIt) {
    EXPECT_FALSE(models.smbus().TcoBase().has_value());
    SetReg(TCO_BASE, 16, 0x0400);
    EXPECT_EQ(Reg(TCO_BASE, 16), 0x0401u);
    EXPECT_FALSE(models.smbus().TcoBase().has_value()) << "enable (0x54 bit 8) still off";
    // Sets the enable (bit 8) and the lock (bit 0) together; the base had to be written before
    // this, as it is frozen from here on.
    SetReg(TCO_CONTROL, 16, 0x0101);
    EXPECT_EQ(models.smbus().TcoBase(), 0x0400);
    EXPECT_TRUE(models.smbus().TcoLocked());

    SetReg(TCO_BASE, 16, 0x0800);
    // Keeps the enable and tries to drop the lock, which must stay set.
    SetReg(TCO_CONTROL, 16, 0x0100);
    EXPECT_EQ(Reg(TCO_BASE, 16), 0x0401u) << "locked base ignores writes";
    EXPECT_TRUE(models.smbus().TcoLocked()) << "the lock cannot be cleared";
    // A byte write to the upper half reaches bit 8 without touching the lock in bit 0.
    SetReg(TCO_CONTROL + 1, 8, 0x00);
    EXPECT_FALSE(models.smbus().TcoBase().has_value()) << "the enable stays writable";
}

TEST_F(SmbusFunctionTest, PowerOnLockKeepsTheBaseAtItsResetValue) {
    // Sets the lock on the model itself, which can also release it again below, unlike a register
    // write.
    models.smbus().SetTcoLocked(true);
    SetReg(TCO_BASE, 16, 0x0400);
    EXPECT_EQ(Reg(TCO_BASE, 16), 0x0001u);
    models.smbus().SetTcoLocked(false);
    SetReg(TCO_BASE, 16, 0x0400);
    EXPECT_EQ(Reg(TCO_BASE, 16), 0x0401u);
}

class AbsentSmbusFunction : public ModelsFixture {
protected:
    AbsentSmbusFunction()
        : ModelsFixture([] {
              Scenario s;
              s.smbusFunctionPresent = false;
              return s;
          }()) {}
};

TEST_F(AbsentSmbusFunction, ReadsAllOnesAndDecodesNothing) {
    EXPECT_EQ(Config(31, 4, PCI_VENDOR_ID, 16), 0xFFFFu);
    EXPECT_TRUE(LastUnclaimed());
    // The usual enabling sequence, here sent to a function that is not there, must leave the ports
    // undecoded.
    SetConfig(31, 4, SMBUS_BASE, 16, 0xEFA0);
    SetConfig(31, 4, PCI_COMMAND, 8, 1);
    bus.IoRead(0xEFA0, 8);
    EXPECT_TRUE(LastUnclaimed());
}

} // namespace
} // namespace vboard
