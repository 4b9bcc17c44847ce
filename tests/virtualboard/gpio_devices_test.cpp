// The GPIO step's devices driven through bus accesses: a GPIO community's status, ownership,
// lock registers and locked pads; the P2SB's hide bit and message interface; the I2C host
// controller's transfers and aborts; the expander's command byte; the decodes of controller 4
// and the PWRM block.
#include "ModelsFixture.h"

#include <vector>

namespace vboard {
namespace {

// The community's window carries its sideband port 0xAE in bits 16 to 23.
constexpr uint32_t COMMUNITY_AE = 0xFDAE0000;
// Configuration space of device 31 function 1 on bus 0: 0xE0000000 + (31 << 15) + (1 << 12).
constexpr uint32_t P2SB_REG = 0xE00F9000;
constexpr uint32_t I2C4 = 0xFE028000;

Scenario WithGpio(std::map<uint32_t, uint8_t> ownership, bool hidden = false, bool busy = false) {
    Scenario s;
    s.gpio.ownership = std::move(ownership);
    s.gpio.p2sbHidden = hidden;
    s.gpio.sidebandBusy = busy;
    return s;
}

class GpioCommunityTest : public ModelsFixture {
protected:
    // The keys name pads 9 and 15 of group 3, both in the group's second ownership register.
    GpioCommunityTest() : ModelsFixture(WithGpio({{0x01030009, 1}, {0x0103000F, 3}})) {}

    uint32_t Read(uint32_t offset) {
        return static_cast<uint32_t>(bus.MemRead(COMMUNITY_AE + offset, 32));
    }
    void Write(uint32_t offset, uint32_t value) { bus.MemWrite(COMMUNITY_AE + offset, 32, value); }
    // Reaches the model without the bus, which lets a test raise status bits and send lock
    // messages that a plain register write cannot.
    GpioCommunity& Community() { return *models.gpio().community(0xAE); }
};

TEST_F(GpioCommunityTest, StatusRegistersClearOnlyTheOnesWrittenAndOnlyExistingPads) {
    // Group 4 (13 pads): interrupt status 0x108, GPE status 0x148.
    Community().Set(0x108, 32, 0x00001F0F);
    // Ones clear and zeros keep: 0x1F0F without the bits of 0x0F01 leaves 0x100E.
    Write(0x108, 0x00000F01);
    EXPECT_EQ(Read(0x108), 0x0000100Eu);
    // No bit was pending here, so writing all ones must not set one either.
    Write(0x148, 0xFFFFFFFF);
    EXPECT_EQ(Read(0x148), 0u);
    // Enables hold only the group's pads.
    Write(0x168, 0xFFFFFFFF);
    // Thirteen pads leave bits 0 to 12, hence 0x1FFF.
    EXPECT_EQ(Read(0x168), 0x00001FFFu);
}

// Pad 9 is the second nibble of the register at 0x30, so its owner 1 reads as 0x10. Pad 15 is the
// eighth nibble, so its owner 3 reads as 0x30000000.
TEST_F(GpioCommunityTest, OwnershipIsReadOnlyFourBitsPerPad) {
    // Group 3 ownership from 0x2C; pads 8..15 in the second register.
    EXPECT_EQ(Read(0x30), 0x30000010u);
    Write(0x30, 0);
    EXPECT_EQ(Read(0x30), 0x30000010u);
    EXPECT_EQ(models.gpio().Pad(0x01030009)->ownership, 1);
}

TEST_F(GpioCommunityTest, LockRegistersTakeOnlyLockMessages) {
    Write(0x98, 0x00000001); // group 3 configuration lock through the window
    EXPECT_EQ(Read(0x98), 0u);
    // The same register that ignored the bus write takes the message. The return value tells
    // whether the offset belongs to a lock register.
    EXPECT_TRUE(Community().LockMessage(0x98, 0xFFFFFFFF));
    EXPECT_EQ(Read(0x98), 0x00FFFFFFu) << "only the group's 24 pads";
    EXPECT_FALSE(Community().LockMessage(0x400, 1)) << "a pad register takes no lock message";
}

// Pads take 8 bytes each from 0x400 in this group, which puts pad 3 at 0x418. The two locks are
// set one after the other because the output bit stays writable under the configuration lock
// alone.
TEST_F(GpioCommunityTest, LockedPadKeepsItsConfigurationButTheOutputUnlessThatIsLockedToo) {
    // Group 2 pad 3: DW0 at 0x418, DW1 at 0x41C; locks at 0x90 (configuration), 0x94 (output).
    Write(0x418, 0x40000101);
    Community().LockMessage(0x90, 1u << 3);
    Write(0x418, 0x80001C00);
    // Of 0x80001C00 only bit 0, which is clear, gets through, so 0x40000101 becomes 0x40000100.
    EXPECT_EQ(Read(0x418), 0x40000100u) << "only the output state changed";
    Write(0x41C, 0x3C00);
    EXPECT_EQ(Read(0x41C), 0u);
    Community().LockMessage(0x94, 1u << 3);
    // Asks for the output bit to be set again; with both locks in place the register must not
    // move.
    Write(0x418, 0x40000101);
    EXPECT_EQ(Read(0x418), 0x40000100u);
    const auto pad = models.gpio().Pad(0x01020003);
    EXPECT_TRUE(pad->configLocked && pad->txLocked);
    EXPECT_TRUE(Community().ProgrammedPads().contains(0x01020003));
}

TEST_F(GpioCommunityTest, RxStateIsTheOnlyReadOnlyDw0Bit) {
    Write(0x400, 0xFFFFFFFF);
    // All bits stick except bit 1, the receive state, which stays at zero.
    EXPECT_EQ(Read(0x400), 0xFFFFFFFDu);
}

class P2sbTest : public ModelsFixture {
protected:
    // The board starts with the P2SB hidden unless a derived fixture hands in its own scenario.
    explicit P2sbTest(Scenario s = WithGpio({}, true)) : ModelsFixture(std::move(s)) {}
    uint64_t Reg(uint32_t offset, unsigned width) { return bus.MemRead(P2SB_REG + offset, width); }
    void SetReg(uint32_t offset, unsigned width, uint64_t value) {
        bus.MemWrite(P2SB_REG + offset, width, value);
    }
};

TEST_F(P2sbTest, HiddenItReadsAllOnesAndTakesOnlyTheHideRegister) {
    EXPECT_EQ(Reg(0x00, 32), 0xFFFFFFFFu);
    SetReg(0xD0, 32, 0x12345678);
    // The hide bit is bit 8 of the register at 0xE0, so a byte write of zero to 0xE1 clears it.
    // The later 32-bit write of 0x100 to 0xE0 sets the same bit.
    SetReg(0xE1, 8, 0);
    EXPECT_FALSE(models.p2sb().Hidden());
    EXPECT_EQ(Reg(0x00, 16), 0x8086u);
    EXPECT_EQ(Reg(0xD0, 32), 0u) << "the write while hidden was dropped";
    SetReg(0xE0, 32, 0x00000100);
    EXPECT_TRUE(models.p2sb().Hidden());
}

class P2sbMessageTest : public P2sbTest {
protected:
    P2sbMessageTest() : P2sbTest(WithGpio({})) {}
    // Sends one sideband message and returns the status afterwards. The address, opcode and data
    // must be in place first, because the last write, which repeats the opcode with bit 0 set,
    // starts the message.
    uint16_t Send(uint8_t port, uint16_t offset, uint8_t opcode, uint32_t data) {
        // The port goes into the top byte and the register offset into the low half: port 0xAE and
        // offset 0xB0 give 0xAE0000B0.
        SetReg(0xD0, 32, uint32_t{port} << 24 | offset);
        SetReg(0xDC, 32, 0);
        SetReg(0xD8, 16, uint32_t{opcode} << 8);
        SetReg(0xDA, 16, 0xF000);
        SetReg(0xD4, 32, data);
        SetReg(0xD8, 16, (uint32_t{opcode} << 8) | 1);
        return static_cast<uint16_t>(Reg(0xD8, 16));
    }
};

TEST_F(P2sbMessageTest, ALockMessageCompletesAtOnceWithResponseZero) {
    // The opcode stays in the high byte, while the busy bit and the response bits read zero. The
    // message has thus completed within the write that started it.
    EXPECT_EQ(Send(0xAE, 0xB0, 0x13, 0x00000003), 0x1300);
    EXPECT_EQ(models.gpio().community(0xAE)->Get(0xB0, 32), 3u);
}

TEST_F(P2sbMessageTest, OtherOpcodesAndPortsAreUnsuccessful) {
    // The response sits just above the busy bit, so 0x0702 is opcode 0x07 with response 1 and no
    // longer busy.
    EXPECT_EQ(Send(0xAE, 0xB0, 0x07, 1), 0x0702) << "not a GPIO lock message";
    EXPECT_EQ(Send(0xC6, 0xB0, 0x13, 1), 0x1302) << "no target at that port";
    EXPECT_EQ(Send(0xAE, 0x10, 0x13, 1), 0x1302) << "not a lock register";
    EXPECT_EQ(models.gpio().community(0xAE)->Get(0xB0, 32), 0u);
    // Failed messages are logged too, although none of them changed the lock register.
    EXPECT_EQ(models.p2sb().messages().Messages().size(), 3u);
}

class P2sbStuckTest : public P2sbTest {
protected:
    P2sbStuckTest() : P2sbTest(WithGpio({}, false, true)) {}
};

TEST_F(P2sbStuckTest, StuckInterfaceStaysBusyAndSendsNothing) {
    EXPECT_EQ(Reg(0xD8, 16) & 1, 1u);
    // Software cannot clear the busy bit by writing zero, and a start request on a busy interface
    // is dropped without reaching the message log.
    SetReg(0xD8, 16, 0);
    EXPECT_EQ(Reg(0xD8, 16) & 1, 1u);
    SetReg(0xD8, 16, 0x1301);
    EXPECT_TRUE(models.p2sb().messages().Messages().empty());
}

class I2cTest : public ModelsFixture {
protected:
    explicit I2cTest(Scenario s = Scenario{}) : ModelsFixture(std::move(s)) {}
    uint32_t Read(uint32_t offset) { return static_cast<uint32_t>(bus.MemRead(I2C4 + offset, 32)); }
    void Write(uint32_t offset, uint32_t value) { bus.MemWrite(I2C4 + offset, 32, value); }
    // Selects the device for the following bytes. The controller is disabled first, which also
    // ends a transfer that is still open, and is enabled last because it takes no data bytes
    // before that.
    void Start(uint8_t address) {
        Write(I2C_ENABLE, 0);
        Write(I2C_TARGET_ADDRESS, address);
        Write(I2C_ENABLE, 1);
    }
    const std::vector<I2cTransaction>& Transfers() {
        return models.gpio().i2c().host().Transactions();
    }
};

TEST_F(I2cTest, AddressNobodyAcknowledgesAbortsAndTheFifoDropsBytesUntilCleared) {
    Start(0x50);
    Write(I2C_DATA_COMMAND, 0x84);
    // No expander answers at 0x50, so the abort is raised as soon as the first byte is written.
    EXPECT_EQ(Read(I2C_RAW_INTERRUPT_STATUS) & I2C_INTERRUPT_TX_ABORT, I2C_INTERRUPT_TX_ABORT);
    EXPECT_EQ(Read(I2C_STATUS) & I2C_STATUS_ACTIVITY, 0u);
    Write(I2C_DATA_COMMAND, 0x01);
    EXPECT_EQ(Transfers().size(), 1u) << "no second transfer while the abort is pending";
    // Reading this register is what clears the abort; the value read is 1.
    EXPECT_EQ(Read(I2C_CLEAR_TX_ABORT), 1u);
    EXPECT_EQ(Read(I2C_RAW_INTERRUPT_STATUS) & I2C_INTERRUPT_TX_ABORT, 0u);
    EXPECT_FALSE(Transfers()[0].acknowledged);
    // The transfer is recorded although nobody acknowledged it, but its byte was not delivered and
    // so is not listed.
    EXPECT_TRUE(Transfers()[0].bytes.empty());
}

TEST_F(I2cTest, TransferIsActiveUntilItsStopAndDisablingEndsAnOpenOne) {
    Write(I2C_DATA_COMMAND, 0x84);
    EXPECT_TRUE(Transfers().empty()) << "a disabled controller takes no bytes";
    Start(0x22);
    EXPECT_EQ(Read(I2C_ENABLE_STATUS), 1u);
    // Command 0x84 is register 4, the first output port, with the auto-increment bit 0x80.
    Write(I2C_DATA_COMMAND, 0x84);
    Write(I2C_DATA_COMMAND, 0x0F);
    EXPECT_EQ(Read(I2C_STATUS) & I2C_STATUS_ACTIVITY, I2C_STATUS_ACTIVITY);
    // The stop flag travels with the last data byte, so this write both delivers 0xF0 and ends the
    // transfer.
    Write(I2C_DATA_COMMAND, I2C_DATA_STOP | 0xF0);
    EXPECT_EQ(Read(I2C_STATUS) & I2C_STATUS_ACTIVITY, 0u);
    EXPECT_EQ(Read(I2C_RAW_INTERRUPT_STATUS) & I2C_INTERRUPT_STOP_DETECTED,
              I2C_INTERRUPT_STOP_DETECTED);
    // Read for its side effect: it clears the whole raw interrupt status.
    Read(I2C_CLEAR_INTERRUPTS);
    EXPECT_EQ(Read(I2C_RAW_INTERRUPT_STATUS), 0u);
    // Opens a second transfer with a command byte only. Disabling the controller ends it without a
    // stop, which the record shows as not stopped.
    Write(I2C_DATA_COMMAND, 0x8C);
    Write(I2C_ENABLE, 0);
    ASSERT_EQ(Transfers().size(), 2u);
    EXPECT_TRUE(Transfers()[0].stopped);
    EXPECT_FALSE(Transfers()[1].stopped);
    // 0x0F went to port 0 and 0xF0 to port 1; port 2 was not written and keeps its 0xFF, which
    // gives 0xFFF00F.
    EXPECT_EQ(models.gpio().expanders().at(0x22)->Output(), 0xFFF00Fu);
}

TEST_F(I2cTest, ControllerRegistersFollowBarZeroAndTheMemoryEnable) {
    EXPECT_EQ(Read(I2C_CONTROL), I2C_CONTROL_POWER_ON);
    // The low four bits of the BAR are flags, so 0xFE110004 moves the registers to 0xFE110000 and
    // the old address falls silent.
    SetConfig(25, 2, PCI_BAR0, 32, 0xFE110004);
    EXPECT_EQ(Read(I2C_CONTROL), 0xFFFFFFFFu);
    EXPECT_TRUE(LastUnclaimed());
    EXPECT_EQ(bus.MemRead(0xFE110000, 32), I2C_CONTROL_POWER_ON);
    // With the memory enable cleared the registers answer nowhere, though the BAR still holds its
    // base.
    SetConfig(25, 2, PCI_COMMAND, 16, 0);
    EXPECT_EQ(bus.MemRead(0xFE110000, 32), 0xFFFFFFFFu);
}

class AbsentI2cTest : public I2cTest {
protected:
    static Scenario Absent() {
        Scenario s;
        s.i2c.present = false;
        return s;
    }
    AbsentI2cTest() : I2cTest(Absent()) {}
};

TEST_F(AbsentI2cTest, NeitherConfigurationNorRegistersAnswer) {
    EXPECT_EQ(Config(25, 2, PCI_VENDOR_ID, 32), 0xFFFFFFFFu);
    EXPECT_EQ(Read(I2C_CONTROL), 0xFFFFFFFFu);
    EXPECT_TRUE(LastUnclaimed());
}

TEST(I2cExpander, AutoIncrementWrapsWithinTheBankAndPlainWritesStayOnOneRegister) {
    I2cExpander expander;
    expander.Start(false);
    // 0x8C selects register 0x0C, configuration port 0, with auto-increment. The values 1, 2 and 3
    // fill the three ports, then 4 lands on port 0 again.
    for (const uint8_t byte : {0x8C, 0x01, 0x02, 0x03, 0x04}) {
        EXPECT_TRUE(expander.Receive(byte));
    }
    expander.Stop();
    EXPECT_EQ(expander.Configuration(), 0x030204u) << "the fourth byte wrapped to port 0";
    expander.Start(false);
    // Without bit 0x80 the pointer stays on register 5, so 0x22 overwrites 0x11 in port 1 and the
    // neighbours keep 0xFF.
    for (const uint8_t byte : {0x05, 0x11, 0x22}) {
        expander.Receive(byte);
    }
    expander.Stop();
    EXPECT_EQ(expander.Output(), 0xFF22FFu);
}

TEST(I2cExpander, InputPortsShowPinLevelsThroughThePolarityAndIgnoreWrites) {
    I2cExpander expander;
    expander.Start(false);
    for (const uint8_t byte : {0x8C, 0xF0, 0xFF, 0xFF}) { // pins 0..3 outputs
        expander.Receive(byte);
    }
    expander.Stop();
    expander.Start(false);
    // Sets the output latch of port 0 to 0x05, so pins 0 and 2 drive high and pins 1 and 3 low.
    for (const uint8_t byte : {0x84, 0x05, 0x00, 0x00}) {
        expander.Receive(byte);
    }
    expander.Stop();
    expander.Start(false);
    // Register 8 is the polarity of port 0; a set bit inverts what the input port shows for that
    // pin.
    for (const uint8_t byte : {0x88, 0x01, 0x00, 0x00}) {
        expander.Receive(byte);
    }
    expander.Stop();
    expander.Start(false);
    expander.Receive(0x00);
    expander.Receive(0x55); // input port: read-only
    expander.Stop();
    expander.Start(false);
    // A write with only a command byte sets the register pointer for the read that follows.
    expander.Receive(0x80);
    expander.Stop();
    expander.Start(true);
    // The pins stand at 0xF5: 0xF0 from the pulled-up inputs and 0x05 from the latch. Inverting
    // pin 0 makes it 0xF4, and the earlier write of 0x55 leaves no trace.
    EXPECT_EQ(expander.Send(), 0xF4) << "pins 4..7 pulled up, 0..3 the latch, pin 0 inverted";
    // Auto-increment has moved on to port 1, whose pins are all inputs and read high.
    EXPECT_EQ(expander.Send(), 0xFF);
}

class PwrmTest : public ModelsFixture {};

TEST_F(PwrmTest, DecodesAtTheProgrammedBaseOnceEnabled) {
    // The base alone opens nothing; the block starts to answer after the write to 0x44.
    SetConfig(31, 2, 0x48, 32, 0xFE000000);
    EXPECT_EQ(bus.MemRead(0xFE000120, 32), 0xFFFFFFFFu) << "not enabled yet";
    SetConfig(31, 2, 0x44, 16, 0x0180);
    bus.MemWrite(0xFE000120, 32, 0xFFFFF436);
    // The upper bits written as ones are not kept, so 0xFFFFF436 reads back as 0x436.
    EXPECT_EQ(bus.MemRead(0xFE000120, 32), 0x436u);
    EXPECT_EQ(models.pmc().PwrmBase(), 0xFE000000u);
    SetConfig(31, 2, 0x48, 32, 0xFE100000);
    // The register keeps its value when the base moves, since the contents belong to the block and
    // not to the address.
    EXPECT_EQ(bus.MemRead(0xFE100120, 32), 0x436u);
}

} // namespace
} // namespace vboard
