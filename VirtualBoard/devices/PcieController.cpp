/*
 * Builds the root-port controllers in index order and puts them on the bus. Construction fixes the
 * strap values in registers; Attach then reads the function numbers back through FunctionOf to
 * decide where the ports answer. Controller order matters, because the first port to claim a
 * function keeps it.
 */
#include "devices/PcieController.h"

#include "devices/PchIdentity.h"

#include <set>

namespace vboard {

namespace {

constexpr uint8_t ROOT_PORT_ID_BASE = 0x10; // root port n: device id low byte 0x10 + n

} // namespace

RootPortFunction::RootPortFunction(uint16_t deviceId, uint8_t revisionId, uint8_t laneConfig)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_PCI_TO_PCI_BRIDGE) {
    // The mask keeps the value inside bits 15-14: 2 gives 0x8000, while 5 is cut to 1 and gives
    // 0x4000.
    Define(ROOT_PORT_LANE_CONFIG, 32, uint32_t{laneConfig & 3u} << ROOT_PORT_LANE_CONFIG_SHIFT);
}

PcieController::PcieController(uint32_t index, uint16_t lpcDeviceId, uint8_t revisionId,
                               uint32_t portConfig, uint8_t laneConfig)
    : RegisterBlock(SIDEBAND_PORT_SIZE), place_(PCIE_CONTROLLER_PLACES.at(index)) {
    Define(ROOT_PORT_CONTROLLER_PORT_CONFIG, 32, portConfig);
    for (uint32_t k = 0; k < ROOT_PORTS_PER_CONTROLLER; ++k) {
        // Root ports are numbered across controllers: port 1 of controller 2 is root port 9, so
        // its device id ends in 0x19.
        const auto rootPort = static_cast<uint8_t>(index * ROOT_PORTS_PER_CONTROLLER + k);
        ports_[k] = std::make_unique<RootPortFunction>(
            PchFunctionId(lpcDeviceId, static_cast<uint8_t>(ROOT_PORT_ID_BASE + rootPort)),
            revisionId, laneConfig);
    }
}

uint8_t PcieController::FunctionOf(uint32_t k) const {
    // Takes nibble k without its top bit: with 0x3201, port 1 gets function 0 and port 3 function
    // 3.
    return static_cast<uint8_t>(Get(ROOT_PORT_CONTROLLER_PORT_CONFIG, 32) >> (4 * k) & 7);
}

PcieControllers::PcieControllers(
    uint8_t rootPorts, uint16_t lpcDeviceId, uint8_t revisionId,
    const std::array<uint32_t, ROOT_PORT_CONTROLLER_COUNT>& portConfig,
    const std::array<uint8_t, ROOT_PORT_CONTROLLER_COUNT>& laneConfig) {
    // `rootPorts` must not exceed 20, since the strap arrays hold five entries.
    for (uint32_t index = 0; index < rootPorts / ROOT_PORTS_PER_CONTROLLER; ++index) {
        controllers_.push_back(std::make_unique<PcieController>(
            index, lpcDeviceId, revisionId, portConfig[index], laneConfig[index]));
    }
}

void PcieControllers::Attach(Bus& bus) {
    // Shared by the whole loop because two controllers can sit on one device; device 28 function 3
    // has key 227.
    std::set<uint32_t> answered; // device << 3 | function
    for (const auto& controller : controllers_) {
        bus.MapSideband(controller->PortId(), *controller);
        for (uint32_t k = 0; k < ROOT_PORTS_PER_CONTROLLER; ++k) {
            const uint8_t function = controller->FunctionOf(k);
            if (answered.insert(uint32_t{controller->Device()} << 3 | function).second) {
                bus.MapPciFunction(controller->Device(), function, controller->port(k));
            }
        }
    }
}

} // namespace vboard
