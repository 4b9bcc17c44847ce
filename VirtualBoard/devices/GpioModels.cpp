/*
 * Builds the GPIO communities, the I2C controller and its expanders from the scenario, then
 * connects them. The constructor only creates and configures; nothing is reachable until Attach
 * maps it. The lookups ask each community in turn.
 */
#include "devices/GpioModels.h"

#include "devices/PchIdentity.h"

namespace vboard {

// The controller receives i2cWire_, which must therefore stay declared before i2c_.
GpioModels::GpioModels(const Scenario& scenario, bool compactPch)
    : p2sbHidden_(scenario.gpio.p2sbHidden), sidebandBusy_(scenario.gpio.sidebandBusy),
      i2cPresent_(scenario.i2c.present),
      i2c_(PchFunctionId(scenario.lpcDeviceId, SERIAL_IO_I2C4_DEVICE_ID_LOW),
           scenario.lpcRevisionId, i2cWire_) {
    const auto layout = GpioGroupLayouts(compactPch);
    // A port without groups in this layout still gets a community, so all the listed ports are
    // mapped.
    for (const uint8_t portId : GPIO_COMMUNITY_PORTS) {
        std::vector<GpioGroupLayout> groups;
        for (const GpioGroupLayout& group : layout) {
            if (group.portId == portId) {
                groups.push_back(group);
            }
        }
        // Each community has its own allocation, so its address stays fixed while the vector
        // grows.
        communities_.push_back(
            std::make_unique<GpioCommunity>(portId, std::move(groups), scenario.gpio.ownership));
    }
    i2c_.host().SetDisableStuck(scenario.i2c.disableStuck);
    i2c_.host().SetReadScript(ReadScript(scenario.i2c.readScript));
    for (const uint8_t address : scenario.i2c.expanders) {
        // A repeated address keeps the first expander.
        expanders_.emplace(address, std::make_unique<I2cExpander>());
    }
}

void GpioModels::Attach(Bus& bus, P2sb& p2sb) {
    for (const auto& community : communities_) {
        // Register accesses arrive through the bus mapping, lock messages through the P2SB, so
        // each community is registered with both.
        bus.MapSideband(community->PortId(), *community);
        p2sb.messages().AddTarget(community->PortId(), *community);
    }
    p2sb.SetHidden(p2sbHidden_);
    p2sb.messages().SetStuckBusy(sidebandBusy_);
    if (i2cPresent_) {
        i2c_.Attach(bus);
    }
    for (const auto& [address, expander] : expanders_) {
        i2cWire_.Attach(address, *expander);
    }
}

GpioCommunity* GpioModels::community(uint8_t portId) {
    for (const auto& community : communities_) {
        if (community->PortId() == portId) {
            return community.get();
        }
    }
    return nullptr;
}

std::optional<GpioPadState> GpioModels::Pad(uint32_t padId) const {
    for (const auto& community : communities_) {
        if (auto pad = community->Pad(padId)) {
            return pad;
        }
    }
    return std::nullopt;
}

} // namespace vboard
