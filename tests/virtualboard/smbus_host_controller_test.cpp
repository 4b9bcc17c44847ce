// The SMBus host controller driving the FRU EEPROM through bus accesses, the way firmware does:
// the I2C-read byte handshake, byte and word data commands, device errors, status clearing and
// a controller stuck busy.
#include "ModelsFixture.h"

#include "bus/BootAbort.h"

#include <numeric>
#include <vector>

namespace vboard {
namespace {

// Runs SMBus transactions by port writes and checks the status bits, the data registers and the
// model's transaction log. The fixture first makes the ports decode and enables the host; a test
// then loads address and command or offset, and writes the control register last because that
// write starts the transfer. Byte and word commands finish at once, while an I2C read stays busy
// and hands over a byte each time byte-done is cleared. Derived fixtures swap the scenario for a
// stuck controller or a missing EEPROM.
constexpr uint16_t BASE = 0xEFA0;
constexpr uint16_t STATUS = BASE + SMBUS_HOST_STATUS;
constexpr uint16_t CONTROL = BASE + SMBUS_HOST_CONTROL;

// EEPROM byte i holds i XOR 0x5A, so every offset reads differently.
Scenario PatternedEeprom() {
    Scenario s;
    // All 256 offsets are filled, so reads that wrap past 255 still land on known bytes.
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i ^ 0x5A);
    }
    s.fru.raw = bytes;
    return s;
}

class SmbusHostTest : public ModelsFixture {
protected:
    // Derived fixtures pass their own scenario but share this setup. Base and I/O space enable
    // make the ports decode; without the host enable a start is ignored.
    explicit SmbusHostTest(Scenario s = PatternedEeprom()) : ModelsFixture(std::move(s)) {
        SetConfig(31, 4, SMBUS_BASE, 16, BASE);
        SetConfig(31, 4, PCI_COMMAND, 8, 0x01);
        SetConfig(31, 4, SMBUS_HOST_CONFIG, 8, SMBUS_HOST_CONFIG_HOST_ENABLE);
    }

    uint8_t Status() { return static_cast<uint8_t>(bus.IoRead(STATUS, 8)); }
    void Write(uint16_t offset, uint8_t value) { bus.IoWrite(BASE + offset, 8, value); }

    void StartI2cRead(uint8_t address, uint8_t offset) {
        // The 7-bit address sits above the direction bit, where 1 means read: 0x57 becomes 0xAF.
        Write(SMBUS_TRANSMIT_ADDRESS, static_cast<uint8_t>(address << 1 | 1));
        // An I2C read takes its EEPROM offset from DATA1, whereas the byte and word commands take
        // theirs from the command register.
        Write(SMBUS_HOST_DATA1, offset);
        // 0x58 is the start bit 0x40 plus the I2C-read command 0x18, so address and offset must
        // already be in place.
        Write(SMBUS_HOST_CONTROL, 0x58);
    }

    // The byte-done handshake for `count` bytes, last byte flagged on the last one.
    std::vector<uint8_t> ReceiveBytes(size_t count) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_NE(Status() & SMBUS_STATUS_BYTE_DONE, 0) << "byte " << i;
            bytes.push_back(static_cast<uint8_t>(bus.IoRead(BASE + SMBUS_BLOCK_DATA, 8)));
            // The flag has to be set before byte-done is cleared, since that clear either fetches
            // another byte or, with the flag, ends the read. The control value is read back first
            // to keep the command bits; start reads as 0 and so is not repeated.
            if (i + 1 == count) {
                Write(SMBUS_HOST_CONTROL,
                      static_cast<uint8_t>(bus.IoRead(CONTROL, 8) | SMBUS_CONTROL_LAST_BYTE));
            }
            Write(SMBUS_HOST_STATUS, SMBUS_STATUS_BYTE_DONE);
        }
        return bytes;
    }

    const std::vector<SmbusTransaction>& Transactions() {
        return models.smbusHost().Transactions();
    }
};

TEST_F(SmbusHostTest, I2cReadHandsOverOneByteAtATimeAndEndsAtTheLastByte) {
    StartI2cRead(0x57, 0x10);
    EXPECT_NE(Status() & SMBUS_STATUS_BUSY, 0);
    EXPECT_EQ(ReceiveBytes(3), (std::vector<uint8_t>{0x10 ^ 0x5A, 0x11 ^ 0x5A, 0x12 ^ 0x5A}));
    EXPECT_EQ(Status(), SMBUS_STATUS_INTERRUPT) << "done: not busy, no byte pending";
    ASSERT_EQ(Transactions().size(), 1u);
    EXPECT_EQ(Transactions()[0].address, 0x57);
    EXPECT_EQ(Transactions()[0].protocol, SMBUS_COMMAND_I2C_READ);
    EXPECT_EQ(Transactions()[0].command, 0x10);
    EXPECT_TRUE(Transactions()[0].acknowledged);
    EXPECT_EQ(Transactions()[0].bytesRead.size(), 3u) << "nothing read past the last byte";
}

TEST_F(SmbusHostTest, TheEepromCounterWrapsFrom255To0) {
    StartI2cRead(0x57, 0xFE);
    // From 0xFE the four offsets are 0xFE, 0xFF, 0x00 and 0x01; the bare 0x5A is offset 0 XOR
    // 0x5A.
    EXPECT_EQ(ReceiveBytes(4), (std::vector<uint8_t>{0xFE ^ 0x5A, 0xFF ^ 0x5A, 0x5A, 0x01 ^ 0x5A}));
}

TEST_F(SmbusHostTest, ClearingByteDoneWithoutLastByteKeepsTheReadGoing) {
    StartI2cRead(0x57, 0x00);
    // Clears byte-done for offset 0 without reading it. The next byte is ready at once, so the bit
    // shows set again and the data port holds offset 1; busy cannot be cleared this way.
    Write(SMBUS_HOST_STATUS, 0xFF);
    EXPECT_EQ(Status(), SMBUS_STATUS_BUSY | SMBUS_STATUS_BYTE_DONE);
    EXPECT_EQ(bus.IoRead(BASE + SMBUS_BLOCK_DATA, 8), 0x01u ^ 0x5A);
    // A start while the read holds the bus is ignored.
    StartI2cRead(0x57, 0x80);
    EXPECT_EQ(Transactions().size(), 1u);
}

TEST_F(SmbusHostTest, AnAddressNobodyAcknowledgesIsADeviceError) {
    // The EEPROM sits at 0x57, so nothing acknowledges 0x50 and the read ends without ever showing
    // busy or byte-done.
    StartI2cRead(0x50, 0x03);
    EXPECT_EQ(Status(), SMBUS_STATUS_DEVICE_ERROR);
    ASSERT_EQ(Transactions().size(), 1u);
    EXPECT_FALSE(Transactions()[0].acknowledged);
    // Write 1 to clear: 0 changes nothing, a 1 clears only its bit.
    Write(SMBUS_HOST_STATUS, 0x00);
    EXPECT_EQ(Status(), SMBUS_STATUS_DEVICE_ERROR);
    Write(SMBUS_HOST_STATUS, SMBUS_STATUS_INTERRUPT);
    EXPECT_EQ(Status(), SMBUS_STATUS_DEVICE_ERROR);
    Write(SMBUS_HOST_STATUS, 0xFF);
    EXPECT_EQ(Status(), 0);
}

TEST_F(SmbusHostTest, StartControlBitReadsZero) {
    StartI2cRead(0x57, 0x00);
    EXPECT_EQ(bus.IoRead(CONTROL, 8), 0x18u);
}

TEST_F(SmbusHostTest, ByteAndWordDataReadsFromTheCommandByte) {
    Write(SMBUS_HOST_COMMAND, 0x20);
    Write(SMBUS_TRANSMIT_ADDRESS, 0xAF);
    // 0x48 is start plus the byte-data command; the direction comes from bit 0 of the address
    // byte, here 1 for a read.
    Write(SMBUS_HOST_CONTROL, 0x48);
    EXPECT_EQ(Status(), SMBUS_STATUS_INTERRUPT);
    EXPECT_EQ(bus.IoRead(BASE + SMBUS_HOST_DATA0, 8), 0x20u ^ 0x5A);

    Write(SMBUS_HOST_STATUS, 0xFF);
    // The address register still holds 0xAF, so only the command byte and control are written
    // again. The word arrives low offset first: 0x30 in DATA0, 0x31 in DATA1.
    Write(SMBUS_HOST_COMMAND, 0x30);
    Write(SMBUS_HOST_CONTROL, 0x4C);
    EXPECT_EQ(bus.IoRead(BASE + SMBUS_HOST_DATA0, 8), 0x30u ^ 0x5A);
    EXPECT_EQ(bus.IoRead(BASE + SMBUS_HOST_DATA1, 8), 0x31u ^ 0x5A);
    EXPECT_EQ(Transactions().back().bytesRead.size(), 2u);
}

TEST_F(SmbusHostTest, ByteDataWriteReachesTheDeviceButTheFruIsWriteProtected) {
    Write(SMBUS_HOST_COMMAND, 0x05);
    Write(SMBUS_HOST_DATA0, 0x99);
    // 0xAE is address 0x57 with the direction bit 0, which turns the same 0x48 command into a
    // write.
    Write(SMBUS_TRANSMIT_ADDRESS, 0xAE);
    Write(SMBUS_HOST_CONTROL, 0x48);
    EXPECT_EQ(Status(), SMBUS_STATUS_INTERRUPT);
    EXPECT_EQ(Transactions().back().bytesWritten, std::vector<uint8_t>{0x99});
    // The transfer succeeds and the log shows 0x99, yet the EEPROM keeps its pattern byte 0x5F.
    EXPECT_EQ(models.fruEeprom().Contents()[5], 0x05 ^ 0x5A);
}

TEST_F(SmbusHostTest, KillEndsARunningReadAsFailed) {
    StartI2cRead(0x57, 0x00);
    Write(SMBUS_HOST_CONTROL, SMBUS_CONTROL_KILL);
    // Only these two bits are compared, so the test does not fix what else a kill leaves in the
    // status.
    EXPECT_EQ(Status() & (SMBUS_STATUS_BUSY | SMBUS_STATUS_FAILED), SMBUS_STATUS_FAILED);
}

TEST_F(SmbusHostTest, CommandsItDoesNotModelAbortTheBoot) {
    Write(SMBUS_TRANSMIT_ADDRESS, 0xAF);
    EXPECT_THROW(Write(SMBUS_HOST_CONTROL, 0x54), BootAbort) << "block command";
    EXPECT_THROW(Write(SMBUS_HOST_CONTROL, 0xC8), BootAbort) << "PEC without automatic CRC";
    // With automatic CRC on, the missing CRC is no longer the cause, so the next abort comes from
    // combining PEC (0x80) with the I2C read 0x58.
    Write(SMBUS_AUX_CONTROL, 0x01);
    EXPECT_THROW(Write(SMBUS_HOST_CONTROL, 0xD8), BootAbort) << "PEC on an I2C read";
}

TEST_F(SmbusHostTest, WithoutHostEnableAStartDoesNothing) {
    // The base and I/O space enable stay, so the status port still decodes and its 0 is a real
    // answer.
    SetConfig(31, 4, SMBUS_HOST_CONFIG, 8, 0);
    StartI2cRead(0x57, 0x00);
    EXPECT_EQ(Status(), 0);
    EXPECT_TRUE(Transactions().empty());
}

class StuckSmbusHost : public SmbusHostTest {
protected:
    StuckSmbusHost()
        : SmbusHostTest([] {
              Scenario s = PatternedEeprom();
              // Only the stuck flag differs from the patterned scenario, so the EEPROM is present
              // and could have answered.
              s.smbusStuckBusy = true;
              return s;
          }()) {}
};

TEST_F(StuckSmbusHost, StaysBusyWhateverIsClearedAndStartsNothing) {
    EXPECT_EQ(Status(), SMBUS_STATUS_BUSY);
    Write(SMBUS_HOST_STATUS, 0xFF);
    EXPECT_EQ(Status(), SMBUS_STATUS_BUSY);
    StartI2cRead(0x57, 0x03);
    EXPECT_EQ(Status(), SMBUS_STATUS_BUSY);
    EXPECT_TRUE(Transactions().empty());
    // Counts the three Status() calls above; the start writes ports only and adds no read.
    EXPECT_EQ(models.smbusHost().StuckBusyReads(), 3u);
}

class AbsentFruEeprom : public SmbusHostTest {
protected:
    AbsentFruEeprom()
        : SmbusHostTest([] {
              Scenario s;
              s.fru.present = false;
              return s;
          }()) {}
};

TEST_F(AbsentFruEeprom, NothingAnswersAt0x57) {
    StartI2cRead(0x57, 0x03);
    // The same result as for an unused address: the start is logged, unacknowledged, and ends in a
    // device error.
    EXPECT_EQ(Status(), SMBUS_STATUS_DEVICE_ERROR);
    EXPECT_FALSE(Transactions().back().acknowledged);
}

} // namespace
} // namespace vboard
