// What the memory configuration reads of the board besides variables: the host bridge's device
// id, the integrated graphics device present or absent, and CMOS bytes given at power-on.
#include "ModelsFixture.h"

#include <optional>

namespace vboard {
namespace {

struct BridgeCase {
    const char* what;
    uint16_t lpcDeviceId;
    // Without a value the bridge id follows the LPC device id, for example 0xA143 gives 0x191F and
    // 0x9D48 gives 0x1904. A value given here wins over that.
    std::optional<uint16_t> hostBridge;
    bool graphicsPresent;
    uint16_t expectedBridge;
    // The device id is in the upper half, so 0x19128086 is device 0x1912 of vendor 0x8086. An
    // absent device reads all ones.
    uint32_t expectedGraphics; // vendor and device id as one read
};

const BridgeCase BRIDGE_CASES[] = {
    {"full PCH", 0xA143, std::nullopt, true, 0x191F, 0x19128086},
    {"compact PCH", 0x9D48, std::nullopt, true, 0x1904, 0x19168086},
    {"scenario's id", 0xA143, 0x590C, true, 0x590C, 0x19128086},
    {"no graphics", 0xA143, std::nullopt, false, 0x191F, 0xFFFFFFFF},
};

TEST(MemoryNeighbours, HostBridgeIdAndGraphicsFromTheScenario) {
    for (const BridgeCase& c : BRIDGE_CASES) {
        SCOPED_TRACE(c.what);
        Scenario scenario;
        scenario.lpcDeviceId = c.lpcDeviceId;
        scenario.memory.hostBridgeDeviceId = c.hostBridge;
        scenario.memory.graphicsPresent = c.graphicsPresent;
        Clock clock;
        Trace trace;
        Bus bus{clock, trace};
        BoardModels models(scenario, clock);
        models.Attach(bus);
        EXPECT_EQ(bus.MemRead(ConfigAddress(0, 0, 2), 16), c.expectedBridge);
        EXPECT_EQ(bus.MemRead(ConfigAddress(2, 0, 0), 32), c.expectedGraphics);
        // The graphics read was the last access, so the newest record tells whether a device
        // answered it.
        EXPECT_EQ(trace.Records().back().unclaimed, !c.graphicsPresent);
    }
}

class CmosAtPowerOn : public ModelsFixture {
protected:
    // Static, because its result is passed to the base class constructor, before this class is
    // built.
    static Scenario WithCmos() {
        Scenario scenario;
        scenario.memory.cmos = {{0x40, 0x03}, {0x6E, 0x12}, {0x90, 0x55}};
        return scenario;
    }
    CmosAtPowerOn() : ModelsFixture(WithCmos()) {}

    // Selects the byte through the index port and reads it at the data port right after it: 0x70
    // with 0x71, or 0x72 with 0x73.
    uint8_t Read(uint16_t indexPort, uint8_t index) {
        bus.IoWrite(indexPort, 8, index);
        return static_cast<uint8_t>(bus.IoRead(indexPort + 1, 8));
    }
};

TEST_F(CmosAtPowerOn, GivenBytesInBothBanksOthersZero) {
    EXPECT_EQ(Read(0x70, 0x40), 0x03);
    EXPECT_EQ(Read(0x70, 0x6E), 0x12);
    EXPECT_EQ(Read(0x70, 0x41), 0x00);
    // The second port pair counts from 0x80, so index 0x10 there reaches byte 0x80 + 0x10 = 0x90.
    EXPECT_EQ(Read(0x72, 0x10), 0x55) << "the upper bank's byte 0x90";
}

} // namespace
} // namespace vboard
