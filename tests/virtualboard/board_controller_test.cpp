// The board controller's strap window and console ports, and the Super I/O configuration ports.
#include "ModelsFixture.h"

namespace vboard {
namespace {

// The strap and ready flag go into the scenario before the models are built from it, so a test
// picks them through its fixture's constructor and cannot change them afterwards through this
// helper.
Scenario WithController(uint8_t strap, bool ready) {
    Scenario s;
    s.boardController = {strap, ready};
    return s;
}

class BoardControllerTest : public ModelsFixture {
protected:
    explicit BoardControllerTest(Scenario s = WithController(0xA5, true))
        : ModelsFixture(std::move(s)) {}

    uint8_t Read(uint16_t port) { return static_cast<uint8_t>(bus.IoRead(port, 8)); }
    void Write(uint16_t port, uint8_t value) { bus.IoWrite(port, 8, value); }
};

TEST_F(BoardControllerTest, StatusAndStrapAnswerOnlyOnTheirPages) {
    // Port 0x9FF selects the page, and it decides what 0x904 and 0x982 return until the next write
    // to it.
    Write(0x9FF, 0x00);
    EXPECT_EQ(Read(0x9FF), 0x00);
    EXPECT_EQ(Read(0x904), 0x04) << "ready";
    EXPECT_EQ(Read(0x982), 0x00) << "strap is on page 0x0C";
    Write(0x9FF, 0x0C);
    EXPECT_EQ(Read(0x982), 0xA5);
    EXPECT_EQ(Read(0x904), 0x00) << "status is on page 0";
    // Port 0x982 was read twice, but the read on page 0 does not count as a strap read.
    EXPECT_EQ(models.boardController().StrapReads(), 1u);
    // The last access was the off-page read of 0x904. It returned zero and still counts as
    // claimed, unlike a port that no model decodes.
    EXPECT_FALSE(LastUnclaimed());
}

TEST_F(BoardControllerTest, HomePageRegisterIsReadOnlyConsolePortsKeepWrites) {
    EXPECT_EQ(Read(0xA03), 0x10);
    Write(0xA03, 0x07);
    EXPECT_EQ(Read(0xA03), 0x10);
    Write(0xA22, 0x04);
    Write(0xA2E, 0xFF);
    EXPECT_EQ(Read(0xA22), 0x04);
    EXPECT_EQ(models.boardController().ConsoleControl(), 0x04);
    EXPECT_EQ(models.boardController().ConsoleConfig(), 0xFF);
    Write(0xA10, 0x55);
    EXPECT_EQ(Read(0xA10), 0x00) << "other fixed registers are reserved";
}

class NotReadyController : public BoardControllerTest {
protected:
    NotReadyController() : BoardControllerTest(WithController(0x0B, false)) {}
};

TEST_F(NotReadyController, NeverReportsReadyButStillHandsOutTheStrap) {
    Write(0x9FF, 0x00);
    // Masking with 0x04 tests the ready bit alone, so other status bits do not matter here.
    EXPECT_EQ(Read(0x904) & 0x04, 0);
    Write(0x9FF, 0x0C);
    EXPECT_EQ(Read(0x982), 0x0B);
}

class SuperIoTest : public ModelsFixture {};

TEST_F(SuperIoTest, IndexDataPairsLandInTheSelectedLogicalDevice) {
    // Port 0x2E takes an index and 0x2F the data for it. Index 0x07 selects the logical device, so
    // these four pairs select device 7, set its 0xF0 to 0x51, select device 3 and set its 0xF0 to
    // 0x22.
    bus.IoWrite(0x2E, 8, 0x07);
    bus.IoWrite(0x2F, 8, 0x07);
    bus.IoWrite(0x2E, 8, 0xF0);
    bus.IoWrite(0x2F, 8, 0x51);
    bus.IoWrite(0x2E, 8, 0x07);
    bus.IoWrite(0x2F, 8, 0x03);
    bus.IoWrite(0x2E, 8, 0xF0);
    bus.IoWrite(0x2F, 8, 0x22);
    EXPECT_EQ(models.superIo().Register(0x07, 0xF0), 0x51);
    EXPECT_EQ(models.superIo().Register(0x03, 0xF0), 0x22);
    EXPECT_EQ(models.superIo().Register(0x00, 0x07), 0x03) << "0x07 is global";
    // Device 3 is still selected, so setting the index again is enough to read back 0x22 and not
    // device 7's 0x51.
    bus.IoWrite(0x2E, 8, 0xF0);
    EXPECT_EQ(bus.IoRead(0x2F, 8), 0x22u);
    // The log holds one entry for each data write and none for index writes. Entry 1 is the 0x51
    // written while device 7 was selected.
    ASSERT_EQ(models.superIo().Writes().size(), 4u);
    EXPECT_EQ(models.superIo().Writes()[1].logicalDevice, 0x07);
    EXPECT_EQ(models.superIo().Writes()[1].index, 0xF0);
    EXPECT_EQ(models.superIo().Writes()[1].value, 0x51);
}

} // namespace
} // namespace vboard
