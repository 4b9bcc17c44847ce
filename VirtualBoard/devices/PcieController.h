// The PCH's PCI Express root-port controllers, four root ports each, at sideband ports 0xE0-0xE4.
// A controller's port-configuration register (offset 0) gives the PCI function number of its k-th
// port in bits 4k+2..4k; the ports answer at those functions of the controller's device (28, 28,
// 29, 29, 27). Each port's register 0xFC tells in bits 15-14 how the controller's four ports share
// its lanes. Both come from the PCH's straps: read-only, given by the scenario, fixed at power-on.
// The controllers' ports and devices mirror the module's root-port table: they are written here
// again, not taken from the module, so that a wrong row on the module's side shows against them.
//
// A function that an earlier port already answers at (two ports naming one function, within a
// controller or across the two that share a device) is left to that earlier port: the later port
// is not reachable, as on a board whose straps are inconsistent.
#pragma once

#include "bus/Bus.h"
#include "devices/PciConfigSpace.h"
#include "devices/RegisterBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vboard {

inline constexpr uint32_t ROOT_PORT_CONTROLLER_COUNT = 5;
inline constexpr uint32_t ROOT_PORTS_PER_CONTROLLER = 4;
inline constexpr uint32_t ROOT_PORT_CONTROLLER_PORT_CONFIG = 0x00;
inline constexpr uint32_t ROOT_PORT_LANE_CONFIG = 0xFC;
inline constexpr unsigned ROOT_PORT_LANE_CONFIG_SHIFT = 14; // bits 15-14

struct PcieControllerPlace {
    uint8_t portId;
    uint8_t device;
};

inline constexpr std::array<PcieControllerPlace, ROOT_PORT_CONTROLLER_COUNT>
    PCIE_CONTROLLER_PLACES = {{{0xE0, 28}, {0xE1, 28}, {0xE2, 29}, {0xE3, 29}, {0xE4, 27}}};

// One root port's configuration space: a PCI-to-PCI bridge with its lane configuration at 0xFC.
class RootPortFunction : public PciConfigSpace {
public:
    RootPortFunction(uint16_t deviceId, uint8_t revisionId, uint8_t laneConfig);
};

class PcieController : public RegisterBlock {
public:
    // Controller `index` (0..4) of a PCH whose LPC bridge has `lpcDeviceId` and `revisionId`.
    PcieController(uint32_t index, uint16_t lpcDeviceId, uint8_t revisionId, uint32_t portConfig,
                   uint8_t laneConfig);

    uint8_t PortId() const { return place_.portId; }
    uint8_t Device() const { return place_.device; }
    // The function number the port-configuration register gives port `k` (0..3).
    uint8_t FunctionOf(uint32_t k) const;
    RootPortFunction& port(uint32_t k) { return *ports_.at(k); }

private:
    PcieControllerPlace place_;
    std::array<std::unique_ptr<RootPortFunction>, ROOT_PORTS_PER_CONTROLLER> ports_;
};

// The controllers a PCH with `rootPorts` root ports has (20: five, 12: three, none otherwise),
// attached in order: each controller's sideband port, then its ports at their functions.
class PcieControllers {
public:
    PcieControllers(uint8_t rootPorts, uint16_t lpcDeviceId, uint8_t revisionId,
                    const std::array<uint32_t, ROOT_PORT_CONTROLLER_COUNT>& portConfig,
                    const std::array<uint8_t, ROOT_PORT_CONTROLLER_COUNT>& laneConfig);

    void Attach(Bus& bus);

    size_t Count() const { return controllers_.size(); }
    PcieController& controller(uint32_t index) { return *controllers_.at(index); }

private:
    std::vector<std::unique_ptr<PcieController>> controllers_;
};

} // namespace vboard
