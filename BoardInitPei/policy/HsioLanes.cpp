#include "policy/HsioLanes.h"

#include "core/HwAccess.h"
#include "pch/PchIdentification.h"

constexpr uint8_t NO_LANE = 0xFF;

// A SATA port's lane: the preferred one when it is a SATA lane, else the alternative when that
// one is.
struct SataPortLanes {
    uint8_t Preferred;
    uint8_t Alternative;
};

constexpr uint8_t SATA_PORTS_WITH_LANES = 8;

constexpr SataPortLanes COMPACT_SERIES_SATA_LANES[SATA_PORTS_WITH_LANES] = {
    {10, NO_LANE},      {11, 14},           {15, NO_LANE},      {NO_LANE, NO_LANE},
    {NO_LANE, NO_LANE}, {NO_LANE, NO_LANE}, {NO_LANE, NO_LANE}, {NO_LANE, NO_LANE},
};

constexpr SataPortLanes OTHER_SERIES_SATA_LANES[SATA_PORTS_WITH_LANES] = {
    {18, 22},      {19, 23},      {24, NO_LANE}, {25, NO_LANE},
    {26, NO_LANE}, {27, NO_LANE}, {28, NO_LANE}, {29, NO_LANE},
};

// Root ports own consecutive lanes in runs: ports First.. Last own lanes First + LaneOffset...
struct RootPortLaneRun {
    uint8_t FirstPort;
    uint8_t LastPort;
    uint8_t LaneOffset;
};

constexpr RootPortLaneRun COMPACT_SERIES_ROOT_PORT_LANES[] = {{0, 11, 4}};
constexpr RootPortLaneRun OTHER_SERIES_ROOT_PORT_LANES[] = {{0, 7, 6}, {8, 19, 10}};

// The root-port controllers, four ports each: PCI device, sideband port id and first port.
struct RootPortController {
    uint8_t Device;
    uint8_t PortId;
    uint8_t FirstPort;
};

constexpr RootPortController ROOT_PORT_CONTROLLERS[] = {
    {28, 0xE0, 0}, {28, 0xE1, 4}, {29, 0xE2, 8}, {29, 0xE3, 12}, {27, 0xE4, 16},
};
// Enough controllers for the 20 root ports of the full series.
static_assert(sizeof(ROOT_PORT_CONTROLLERS) / sizeof(ROOT_PORT_CONTROLLERS[0]) *
                  ROOT_PORTS_PER_CONTROLLER ==
              20);

// The port-configuration register at offset 0 of a controller's sideband port: the function
// number of its k-th port in bits 4k + 2 .. 4k.
constexpr uint16_t ROOT_PORT_CONTROLLER_PORT_CONFIG = 0x00;

constexpr BitField RootPortFunctionField(uint32_t portInController) {
    return BitField{static_cast<uint8_t>(4 * portInController + 2),
                    static_cast<uint8_t>(4 * portInController)};
}

static bool LaneOwnedBy(uint8_t lane, uint8_t owner) {
    uint32_t owners = 0;
    (void)PcrRead32(PCR_PORT_FLEXIBLE_IO, // the offset is aligned: the read is never refused
                    static_cast<uint16_t>(FLEXIBLE_IO_LANE_OWNER + 4 * (lane / 8)), &owners);
    const uint8_t shift = static_cast<uint8_t>(4 * (lane % 8));
    return BitField{static_cast<uint8_t>(shift + 3), shift}.Get(owners) == owner;
}

StatusCode GetSataPortLane(uint8_t port, uint8_t* lane) {
    if (port >= SATA_PORTS_WITH_LANES) {
        return STATUS_UNSUPPORTED;
    }
    const SataPortLanes& choice = GetPchSeries() == PCH_SERIES_COMPACT
                                      ? COMPACT_SERIES_SATA_LANES[port]
                                      : OTHER_SERIES_SATA_LANES[port];
    const uint8_t candidates[] = {choice.Preferred, choice.Alternative};
    for (const uint8_t candidate : candidates) {
        if (candidate != NO_LANE && LaneOwnedBy(candidate, LANE_OWNER_SATA)) {
            *lane = candidate;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_UNSUPPORTED;
}

template <uint32_t Runs>
static bool RootPortLaneFrom(const RootPortLaneRun (&runs)[Runs], uint8_t port, uint8_t* lane) {
    for (const RootPortLaneRun& run : runs) {
        if (port >= run.FirstPort && port <= run.LastPort) {
            *lane = static_cast<uint8_t>(port + run.LaneOffset);
            return true;
        }
    }
    return false;
}

StatusCode GetRootPortLane(uint8_t port, uint8_t* lane) {
    uint8_t candidate = NO_LANE;
    const bool inRun = GetPchSeries() == PCH_SERIES_COMPACT
                           ? RootPortLaneFrom(COMPACT_SERIES_ROOT_PORT_LANES, port, &candidate)
                           : RootPortLaneFrom(OTHER_SERIES_ROOT_PORT_LANES, port, &candidate);
    if (!inRun || !LaneOwnedBy(candidate, LANE_OWNER_PCIE)) {
        return STATUS_UNSUPPORTED;
    }
    *lane = candidate;
    return STATUS_SUCCESS;
}

StatusCode GetRootPortLocation(uint8_t port, uint32_t* device, uint32_t* function) {
    if (port >= GetPchRootPortCount()) {
        return STATUS_INVALID_PARAMETER;
    }
    const RootPortController& controller = ROOT_PORT_CONTROLLERS[port / ROOT_PORTS_PER_CONTROLLER];
    uint32_t portConfig = 0;
    (void)PcrRead32(controller.PortId, ROOT_PORT_CONTROLLER_PORT_CONFIG, &portConfig); // aligned
    *device = controller.Device;
    *function = RootPortFunctionField(port - controller.FirstPort).Get(portConfig);
    return STATUS_SUCCESS;
}
