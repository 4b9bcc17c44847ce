// Scripted register answers: steps in order per register, for their count of reads or for good,
// only the masked bits changed, and the model's own state untouched; on the SMBus host controller
// and the I2C host controller, through bus accesses.
#include "ModelsFixture.h"

#include "devices/ReadScript.h"

#include <vector>

namespace vboard {
namespace {

TEST(ReadScript, StepsOfARegisterHoldInOrderForTheirReadsThenTheModelAnswers) {
    ReadScript script({{.offset = 0, .mask = 0x01, .value = 0x01, .reads = 2},
                       {.offset = 4, .mask = 0xFF, .value = 0x33, .reads = 1},
                       {.offset = 0, .mask = 0x0F, .value = 0x04, .reads = 0},
                       {.offset = 0, .mask = 0x82, .value = 0x80, .reads = 1}});
    std::vector<uint64_t> status;
    for (int i = 0; i < 4; ++i) {
        status.push_back(script.Answer(0, 0x42));
    }
    // Bit 0 set twice, the step of no reads passed over, bit 7 set and bit 1 cleared once.
    EXPECT_EQ(status, (std::vector<uint64_t>{0x43, 0x43, 0xC0, 0x42}));
    EXPECT_EQ(script.Answer(4, 0x10), 0x33u) << "register 4's steps did not advance with 0's";
    EXPECT_EQ(script.Answer(4, 0x10), 0x10u);
    EXPECT_EQ(script.Answer(8, 0x77), 0x77u) << "a register without steps";
    EXPECT_EQ(script.ScriptedReads(), 4u);
}

TEST(ReadScript, AStepWithoutACountHoldsForGood) {
    ReadScript script({{.offset = 0x9C, .mask = 1, .value = 1, .reads = std::nullopt},
                       {.offset = 0x9C, .mask = 1, .value = 0, .reads = 1}});
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(script.Answer(0x9C, 0), 1u) << i;
    }
    EXPECT_TRUE(ReadScript().Empty());
}

class ScriptedSmbusTest : public ModelsFixture {
protected:
    static constexpr uint16_t BASE = 0xEFA0;
    static Scenario Scripted() {
        Scenario s;
        // Busy for three reads of the status, then the data register reads 0x5A for one read.
        s.smbusReadScript = {
            {.offset = SMBUS_HOST_STATUS, .mask = SMBUS_STATUS_BUSY, .value = 1, .reads = 3},
            {.offset = SMBUS_HOST_DATA0, .mask = 0xFF, .value = 0x5A, .reads = 1}};
        return s;
    }
    ScriptedSmbusTest() : ModelsFixture(Scripted()) {
        SetConfig(31, 4, SMBUS_BASE, 16, BASE);
        SetConfig(31, 4, PCI_COMMAND, 8, 0x01);
        SetConfig(31, 4, SMBUS_HOST_CONFIG, 8, SMBUS_HOST_CONFIG_HOST_ENABLE);
    }
    uint8_t Read(uint16_t offset) { return static_cast<uint8_t>(bus.IoRead(BASE + offset, 8)); }
};

TEST_F(ScriptedSmbusTest, OverridesWhatThePortsReadButNotWhatTheControllerDoes) {
    // A byte-data read of FRU byte 0 runs at once, whatever the status reads meanwhile.
    bus.IoWrite(BASE + SMBUS_HOST_COMMAND, 8, 0);
    bus.IoWrite(BASE + SMBUS_TRANSMIT_ADDRESS, 8, 0x57 << 1 | 1);
    bus.IoWrite(BASE + SMBUS_HOST_CONTROL, 8, 0x48);
    EXPECT_EQ(Read(SMBUS_HOST_STATUS), SMBUS_STATUS_INTERRUPT | SMBUS_STATUS_BUSY);
    bus.IoWrite(BASE + SMBUS_HOST_STATUS, 8, 0xFF);
    EXPECT_EQ(Read(SMBUS_HOST_STATUS), SMBUS_STATUS_BUSY) << "the interrupt bit was cleared";
    EXPECT_EQ(Read(SMBUS_HOST_STATUS), SMBUS_STATUS_BUSY);
    EXPECT_EQ(Read(SMBUS_HOST_STATUS), 0);
    EXPECT_EQ(Read(SMBUS_HOST_DATA0), 0x5A);
    EXPECT_EQ(Read(SMBUS_HOST_DATA0), models.fruEeprom().Contents()[0]);
    ASSERT_EQ(models.smbusHost().Transactions().size(), 1u);
    EXPECT_TRUE(models.smbusHost().Transactions()[0].acknowledged);
}

class ScriptedI2cTest : public ModelsFixture {
protected:
    static constexpr uint32_t I2C4 = 0xFE028000;
    static Scenario Scripted() {
        Scenario s;
        // The enable status lags two reads behind, and the status never shows room for a byte.
        s.i2c.readScript = {
            {.offset = I2C_ENABLE_STATUS, .mask = 1, .value = 0, .reads = 2},
            {.offset = I2C_STATUS, .mask = I2C_STATUS_TX_NOT_FULL, .value = 0, .reads = {}}};
        return s;
    }
    ScriptedI2cTest() : ModelsFixture(Scripted()) {}
    uint32_t Read(uint32_t offset) { return static_cast<uint32_t>(bus.MemRead(I2C4 + offset, 32)); }
};

TEST_F(ScriptedI2cTest, AnEnableStatusThatLagsAndAFifoThatNeverHasRoom) {
    bus.MemWrite(I2C4 + I2C_ENABLE, 32, 1);
    EXPECT_EQ(Read(I2C_ENABLE_STATUS), 0u);
    EXPECT_EQ(Read(I2C_ENABLE_STATUS), 0u);
    EXPECT_EQ(Read(I2C_ENABLE_STATUS), 1u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Read(I2C_STATUS) & I2C_STATUS_TX_NOT_FULL, 0u);
    }
    EXPECT_EQ(Read(I2C_STATUS) & I2C_STATUS_TX_EMPTY, I2C_STATUS_TX_EMPTY) << "unmasked bits";
}

} // namespace
} // namespace vboard
