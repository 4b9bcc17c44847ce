// The HSIO lane look-ups against the flexible-I/O lane owner codes, and the root ports' places
// from their controllers' port-configuration registers.
#include "PoweredBoard.h"
#include "policy/HsioLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

using vboard::Scenario;

constexpr uint16_t SERIES1 = 0xA143;
constexpr uint16_t SERIES2 = 0x9D48;

// Lane owner words with every lane set to `code`, then `lanes` set to `other`.
std::array<uint32_t, 8> Owners(uint8_t code, std::initializer_list<uint8_t> lanes, uint8_t other) {
    // Eight words of eight four-bit codes cover 64 lanes. Lane 18, for example, is word 2, bits 8
    // to 11.
    std::array<uint32_t, 8> words{};
    for (uint32_t lane = 0; lane < 64; ++lane) {
        words[lane / 8] |= uint32_t{code} << (4 * (lane % 8));
    }
    for (const uint8_t lane : lanes) {
        // The old code must be cleared first: or-ing 1 onto 2 would leave 3, which is neither of
        // the two codes asked for.
        words[lane / 8] &= ~(0xFu << (4 * (lane % 8)));
        words[lane / 8] |= uint32_t{other} << (4 * (lane % 8));
    }
    return words;
}

Scenario WithLanes(uint16_t deviceId, std::array<uint32_t, 8> owners) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.lpcDeviceId = deviceId;
    scenario.pch.laneOwners = owners;
    return scenario;
}

// Shared by the SATA and the root-port table; `port` is counted within the kind of port under
// test, and `what` labels a failure.
struct LaneCase {
    const char* what;
    uint16_t deviceId;
    std::array<uint32_t, 8> owners;
    uint8_t port;
    std::optional<uint8_t> lane; // none: STATUS_UNSUPPORTED
};

const auto DEFAULT_OWNERS = vboard::DEFAULT_LANE_OWNERS;
// Code 2 marks a lane as SATA, 0 as PCI Express and 1 as USB 3.0. These arrays must stay above the
// case tables that copy them, since objects of one source file are initialized in the order of
// their definition.
const auto ALL_SATA = Owners(2, {}, 0);
const auto ALL_PCIE = Owners(0, {}, 0);

// With every lane SATA, port 0 of series 1 has two candidates, 18 and 22, and the preferred 18
// must win; the fall-back counts only when the preferred lane has another owner. The cases that
// leave neither candidate SATA, and the ports past the table, expect no lane.
const LaneCase SATA_CASES[] = {
    {"series 1, lane 18 is PCI Express: the fall-back lane 22", SERIES1, DEFAULT_OWNERS, 0, 22},
    {"series 1, port 1 falls back to lane 23", SERIES1, DEFAULT_OWNERS, 1, 23},
    {"series 1, port 2 on lane 24", SERIES1, DEFAULT_OWNERS, 2, 24},
    {"series 1, port 3 on lane 25", SERIES1, DEFAULT_OWNERS, 3, 25},
    {"series 1, port 4's lane 26 is PCI Express", SERIES1, DEFAULT_OWNERS, 4, std::nullopt},
    {"series 1, preferred lane 18 is SATA", SERIES1, ALL_SATA, 0, 18},
    {"series 1, port 1 on its preferred lane 19", SERIES1, ALL_SATA, 1, 19},
    {"series 1, port 7 on lane 29", SERIES1, ALL_SATA, 7, 29},
    {"series 1, only lane 22 SATA", SERIES1, Owners(0, {22}, 2), 0, 22},
    {"series 1, neither lane 18 nor 22 SATA", SERIES1, Owners(2, {18, 22}, 0), 0, std::nullopt},
    {"series 1, a USB 3.0 code is no SATA lane", SERIES1, Owners(2, {18, 22}, 1), 0, std::nullopt},
    {"series 1, port 8 is past the table", SERIES1, ALL_SATA, 8, std::nullopt},
    {"series 2, port 0 on lane 10", SERIES2, ALL_SATA, 0, 10},
    {"series 2, port 0 has no alternative", SERIES2, Owners(2, {10}, 0), 0, std::nullopt},
    {"series 2, port 1 on lane 11", SERIES2, ALL_SATA, 1, 11},
    {"series 2, port 1 falls back to lane 14", SERIES2, Owners(0, {14}, 2), 1, 14},
    {"series 2, port 2 on lane 15", SERIES2, ALL_SATA, 2, 15},
    {"series 2, port 3 has no lane", SERIES2, ALL_SATA, 3, std::nullopt},
};

TEST(GetSataPortLane, FindsTheLaneWhoseOwnerCodeIsSata) {
    for (const LaneCase& c : SATA_CASES) {
        // The device id and the lane owners belong to the scenario, so each case powers a board of
        // its own.
        PoweredBoard powered(WithLanes(c.deviceId, c.owners));
        // A marker that is no expected lane, so that a failed look-up which still wrote its output
        // would show.
        uint8_t lane = 0xEE;
        const StatusCode status = GetSataPortLane(c.port, &lane);
        if (c.lane) {
            EXPECT_EQ(status, STATUS_SUCCESS) << c.what;
            EXPECT_EQ(lane, *c.lane) << c.what;
        } else {
            EXPECT_EQ(status, STATUS_UNSUPPORTED) << c.what;
            EXPECT_EQ(lane, 0xEE) << c.what << ": the lane is left alone";
        }
    }
}

// Series 1 places ports 0 to 7 from lane 6 and ports 8 to 19 from lane 18, so port 19 is on 18 +
// 11 = 29. Series 2 counts from lane 4, which puts port 11 on lane 15.
const LaneCase ROOT_PORT_CASES[] = {
    {"series 1, port 0 on lane 6", SERIES1, DEFAULT_OWNERS, 0, 6},
    {"series 1, port 7 on lane 13", SERIES1, DEFAULT_OWNERS, 7, 13},
    {"series 1, port 8 on lane 18", SERIES1, DEFAULT_OWNERS, 8, 18},
    {"series 1, port 12's lane 22 is SATA", SERIES1, DEFAULT_OWNERS, 12, std::nullopt},
    {"series 1, port 19 on lane 29", SERIES1, DEFAULT_OWNERS, 19, 29},
    {"series 1, port 20 is past the ports", SERIES1, ALL_PCIE, 20, std::nullopt},
    {"series 1, a USB 3.0 lane", SERIES1, Owners(0, {6}, 1), 0, std::nullopt},
    {"series 2, port 0 on lane 4", SERIES2, ALL_PCIE, 0, 4},
    {"series 2, port 11 on lane 15", SERIES2, ALL_PCIE, 11, 15},
    {"series 2, port 12 is past the ports", SERIES2, ALL_PCIE, 12, std::nullopt},
    {"series 2, port 2's lane 6 is SATA", SERIES2, Owners(0, {6}, 2), 2, std::nullopt},
};

TEST(GetRootPortLane, FindsTheLaneWhoseOwnerCodeIsPciExpress) {
    for (const LaneCase& c : ROOT_PORT_CASES) {
        PoweredBoard powered(WithLanes(c.deviceId, c.owners));
        uint8_t lane = 0xEE;
        const StatusCode status = GetRootPortLane(c.port, &lane);
        if (c.lane) {
            EXPECT_EQ(status, STATUS_SUCCESS) << c.what;
            EXPECT_EQ(lane, *c.lane) << c.what;
        } else {
            EXPECT_EQ(status, STATUS_UNSUPPORTED) << c.what;
            EXPECT_EQ(lane, 0xEE) << c.what;
        }
    }
}

TEST(GetSataPortLane, ReadsTheAlternativeLaneOnlyAfterThePreferredOne) {
    PoweredBoard powered; // lane 18 PCI Express, lane 22 SATA
    // Counted after power-on, so only the look-up's own accesses are examined.
    const uint64_t start = powered.AccessCount();
    uint8_t lane = 0;
    ASSERT_EQ(GetSataPortLane(0, &lane), STATUS_SUCCESS);
    std::vector<uint32_t> ownerReads;
    for (const vboard::TraceRecord& access : powered.AccessesFrom(start)) {
        // Keeps just the accesses whose upper address half is 0xFDCF, where the owner words are
        // read; other accesses of the look-up, if there are any, don't disturb the count.
        if ((access.address & 0xFFFF0000) == 0xFDCF0000) {
            EXPECT_EQ(access.dir, vboard::AccessDir::Read);
            EXPECT_EQ(access.width, 32u);
            ownerReads.push_back(access.address);
        }
    }
    // Lane 18 in the word at 0x258, then lane 22 in the same word.
    EXPECT_EQ(ownerReads, (std::vector<uint32_t>{0xFDCF0258, 0xFDCF0258}));
}

struct LocationCase {
    uint16_t deviceId;
    // One word for each controller of four root ports, so port 10 is looked up in word 2, nibble
    // 2.
    std::array<uint32_t, 5> portConfig;
    uint8_t port;
    StatusCode status;
    // On failure both outputs are expected to keep the 0xEE that the test puts in beforehand.
    uint32_t device;
    uint32_t function;
};

// Nibble n holds the function of the controller's port n, lowest nibble first. In 0x0123 port 0
// therefore answers at function 3, and port 6, nibble 2 of 0x4567, at function 5.
constexpr std::array<uint32_t, 5> IN_ORDER = {0x3210, 0x7654, 0x3210, 0x7654, 0x3210};
constexpr std::array<uint32_t, 5> SWAPPED = {0x0123, 0x4567, 0x0123, 0x4567, 0xFEDC};

// The device follows from the port number in groups of eight: 0 to 7 on device 28, 8 to 15 on 29,
// and 16 upwards on 27. Only the function depends on the configuration words.
const LocationCase LOCATION_CASES[] = {
    {SERIES1, IN_ORDER, 0, STATUS_SUCCESS, 28, 0},
    {SERIES1, IN_ORDER, 5, STATUS_SUCCESS, 28, 5},
    {SERIES1, IN_ORDER, 10, STATUS_SUCCESS, 29, 2},
    {SERIES1, IN_ORDER, 15, STATUS_SUCCESS, 29, 7},
    {SERIES1, IN_ORDER, 19, STATUS_SUCCESS, 27, 3},
    {SERIES1, SWAPPED, 0, STATUS_SUCCESS, 28, 3},
    {SERIES1, SWAPPED, 3, STATUS_SUCCESS, 28, 0},
    {SERIES1, SWAPPED, 6, STATUS_SUCCESS, 28, 5},
    // Only bits 2..0 of each port's nibble: 0xC, 0xD, 0xE, 0xF give 4, 5, 6, 7.
    {SERIES1, SWAPPED, 16, STATUS_SUCCESS, 27, 4},
    {SERIES1, SWAPPED, 19, STATUS_SUCCESS, 27, 7},
    {SERIES1, IN_ORDER, 20, STATUS_INVALID_PARAMETER, 0xEE, 0xEE},
    {SERIES2, IN_ORDER, 11, STATUS_SUCCESS, 29, 3},
    {SERIES2, IN_ORDER, 12, STATUS_INVALID_PARAMETER, 0xEE, 0xEE},
    {0x1234, IN_ORDER, 0, STATUS_INVALID_PARAMETER, 0xEE, 0xEE},
};

TEST(GetRootPortLocation, DeviceByGroupFunctionFromThePortConfiguration) {
    for (const LocationCase& c : LOCATION_CASES) {
        Scenario scenario = vboard::DefaultScenario();
        scenario.lpcDeviceId = c.deviceId;
        scenario.pch.rootPortConfig = c.portConfig;
        PoweredBoard powered(scenario);
        uint32_t device = 0xEE;
        uint32_t function = 0xEE;
        // Not an ASSERT, so the two outputs are still compared when the status is wrong, and for
        // rejected ports as well.
        EXPECT_EQ(GetRootPortLocation(c.port, &device, &function), c.status)
            << "device id " << c.deviceId << " port " << int{c.port};
        EXPECT_EQ(device, c.device) << "port " << int{c.port};
        EXPECT_EQ(function, c.function) << "port " << int{c.port};
    }
}

} // namespace
