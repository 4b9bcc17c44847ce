// The models behind the HSIO lane look-ups: the lane owner codes of sideband port 0xCF and the
// root-port controllers at 0xE0-0xE4, whose ports answer at the functions their port-configuration
// registers name and report their controller's lane configuration at 0xFC.
#include "ModelsFixture.h"

namespace vboard {
namespace {

// The port id fills bits 16 to 23 of the address and the register offset lies below. It is widened
// before the shift so that the sum is unsigned.
constexpr uint32_t Sideband(uint8_t portId, uint32_t offset) {
    return SIDEBAND_WINDOW_BASE + (uint32_t{portId} << 16) + offset;
}

Scenario WithPch(uint16_t deviceId) {
    Scenario scenario;
    scenario.lpcDeviceId = deviceId;
    return scenario;
}

class DefaultHsio : public ModelsFixture {};

TEST_F(DefaultHsio, LaneOwnerCodesReadAsTheScenarioGivesThemAndIgnoreWrites) {
    // The owner codes are consecutive 32-bit words from 0x250, so the write to 0x258 further down
    // aims at word 2.
    for (uint32_t word = 0; word < FLEXIBLE_IO_LANE_OWNER_WORDS; ++word) {
        EXPECT_EQ(bus.MemRead(Sideband(0xCF, 0x250 + 4 * word), 32), DEFAULT_LANE_OWNERS[word]);
    }
    bus.MemWrite(Sideband(0xCF, 0x258), 32, 0x12345678);
    EXPECT_EQ(bus.MemRead(Sideband(0xCF, 0x258), 32), DEFAULT_LANE_OWNERS[2]);
}

TEST_F(DefaultHsio, DefaultLayoutMixesPciExpressAndSataLanes) {
    const FlexIoPort& flexIo = models.flexIo();
    struct Run {
        uint32_t first, last;
        uint8_t owner;
    };
    // The runs cover lanes 0 to 63 without a gap, so each lane is checked once, including those
    // that have no owner.
    const Run runs[] = {{0, 5, LANE_OWNER_USB3},
                        {6, 21, LANE_OWNER_PCIE},
                        {22, 25, LANE_OWNER_SATA},
                        {26, 29, LANE_OWNER_PCIE},
                        {30, 63, LANE_OWNER_NONE}};
    for (const Run& run : runs) {
        for (uint32_t lane = run.first; lane <= run.last; ++lane) {
            EXPECT_EQ(flexIo.LaneOwner(lane), run.owner) << "lane " << lane;
        }
    }
}

TEST_F(DefaultHsio, SeriesOneHasTwentyRootPortsAtTheirOwnFunctions) {
    struct Place {
        uint32_t device, firstFunction, ports;
    };
    // The order of the devices matters because the port number runs on across them: ports 0 to 7
    // are on device 28, 8 to 15 on device 29 and 16 to 19 on device 27. Port 16 at 27.0 must
    // therefore read device id 0xA120.
    const Place places[] = {{28, 0, 8}, {29, 0, 8}, {27, 0, 4}};
    uint32_t port = 0;
    for (const Place& place : places) {
        for (uint32_t f = 0; f < place.ports; ++f, ++port) {
            EXPECT_EQ(Config(place.device, f, PCI_VENDOR_ID, 16), PCH_VENDOR_ID);
            EXPECT_EQ(Config(place.device, f, PCI_DEVICE_ID, 16), 0xA110 + port);
            // The 32-bit read takes in the revision and the class code. Shifting the revision out
            // leaves 0x060400, a PCI-to-PCI bridge.
            EXPECT_EQ(Config(place.device, f, PCI_REVISION_ID, 32) >> 8, 0x060400u);
        }
    }
    // Device 27 has only four ports, so its fifth function is empty and the read goes unclaimed.
    EXPECT_EQ(Config(27, 4, PCI_VENDOR_ID, 16), 0xFFFFu);
    EXPECT_TRUE(LastUnclaimed());
    // Controllers 2 and 4 (ports 8-11, 16-19) are one x4 link each by default.
    const uint32_t laneConfig[] = {0, 0, 3, 0, 3};
    for (uint32_t controller = 0; controller < 5; ++controller) {
        EXPECT_EQ(bus.MemRead(Sideband(static_cast<uint8_t>(0xE0 + controller), 0), 32),
                  scenario.pch.rootPortConfig[controller]);
        for (uint32_t k = 0; k < 4; ++k) {
            // The controller's lane configuration shows in bits 14 and 15 of each of its four
            // ports, so 3 reads as 0xC000.
            EXPECT_EQ(models.pcie().controller(controller).port(k).Get(0xFC, 32),
                      laneConfig[controller] << 14)
                << "controller " << controller;
        }
    }
}

class SwappedRootPorts : public ModelsFixture {
protected:
    static Scenario Swapped() {
        Scenario scenario;
        // Each hex digit gives the function of one port, lowest digit first. 0x0123 puts port 0 at
        // function 3 and port 3 at function 0, while 0x3210 and 0x7654 keep the ports in order.
        scenario.pch.rootPortConfig = {0x0123, 0x7654, 0x3210, 0x7654, 0x3210};
        scenario.pch.rootPortLaneConfig = {2, 0, 0, 1, 0};
        return scenario;
    }
    SwappedRootPorts() : ModelsFixture(Swapped()) {}
};

TEST_F(SwappedRootPorts, PortsAnswerAtTheFunctionsTheirControllerNames) {
    EXPECT_EQ(Config(28, 3, PCI_DEVICE_ID, 16), 0xA110u) << "port 0 at 28.3";
    EXPECT_EQ(Config(28, 0, PCI_DEVICE_ID, 16), 0xA113u) << "port 3 at 28.0";
    EXPECT_EQ(Config(28, 3, 0xFC, 32), 2u << 14);
    // Controller 3 holds ports 12 to 15, and the lowest digit of its 0x7654 places port 12 at
    // function 4.
    EXPECT_EQ(Config(29, 4, 0xFC, 32), 1u << 14) << "port 12 in controller 3";
}

class ConflictingRootPorts : public ModelsFixture {
protected:
    static Scenario Conflicting() {
        Scenario scenario;
        // The lowest digit of 0x7651 sends port 4 to function 1, which port 1 already has, and
        // leaves function 4 without a port.
        scenario.pch.rootPortConfig = {0x3210, 0x7651, 0x3210, 0x7654, 0x3210};
        return scenario;
    }
    ConflictingRootPorts() : ModelsFixture(Conflicting()) {}
};

TEST_F(ConflictingRootPorts, AFunctionNamedTwiceAnswersAsTheEarlierPort) {
    EXPECT_EQ(Config(28, 1, PCI_DEVICE_ID, 16), 0xA111u) << "port 1, not port 4";
    // The clash costs only port 4 its place; port 5 of the same controller still answers at its
    // own function.
    EXPECT_EQ(Config(28, 5, PCI_DEVICE_ID, 16), 0xA115u);
    EXPECT_EQ(Config(28, 4, PCI_VENDOR_ID, 16), 0xFFFFu) << "nobody sits at 28.4";
    EXPECT_TRUE(LastUnclaimed());
}

struct SeriesCase {
    uint16_t deviceId;
    uint32_t controllers;
};

TEST(RootPortControllers, OnePerFourRootPortsOfTheSeries) {
    // At four ports per controller, 20 root ports need five controllers and 12 need three. A
    // device id that belongs to no known series gets none.
    const SeriesCase cases[] = {{0xA143, 5}, {0x9D48, 3}, {0x1234, 0}};
    for (const SeriesCase& c : cases) {
        const Scenario scenario = WithPch(c.deviceId);
        // Builds a separate board for each case, because the fixture holds a single scenario.
        Clock clock;
        Trace trace;
        Bus bus(clock, trace);
        BoardModels models(scenario, clock);
        models.Attach(bus);
        EXPECT_EQ(models.pcie().Count(), c.controllers) << "device id " << c.deviceId;
        for (uint32_t controller = 0; controller < 5; ++controller) {
            // Read only for its trace record: the access is claimed below the expected count and
            // unclaimed from there on.
            bus.MemRead(Sideband(static_cast<uint8_t>(0xE0 + controller), 0), 32);
            EXPECT_EQ(trace.Records().back().unclaimed, controller >= c.controllers)
                << "device id " << c.deviceId << " controller " << controller;
        }
    }
}

} // namespace
} // namespace vboard
