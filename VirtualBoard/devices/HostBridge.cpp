/*
 * Sets up the host bridge's registers and keeps the memory controller window in step with MCHBAR,
 * through PlaceMchWindow.
 */
#include "devices/HostBridge.h"

namespace vboard {

HostBridge::HostBridge(uint16_t deviceId, uint8_t revisionId, bool pcuMailboxBusy)
    : PciConfigSpace(deviceId, revisionId, PCI_CLASS_HOST_BRIDGE), mch_(pcuMailboxBusy) {
    for (uint32_t i = 0; i < HOST_BRIDGE_LEGACY_REGION_COUNT; ++i) {
        Define(HOST_BRIDGE_LEGACY_REGION + i, 8, 0, 0xFF);
    }
    Define(HOST_BRIDGE_MCHBAR, 32, MCH_WINDOW_POWER_ON | MCHBAR_ENABLE,
           MCHBAR_BASE_MASK | MCHBAR_ENABLE);
    OnWrite(HOST_BRIDGE_MCHBAR, 4, [this] { PlaceMchWindow(); });
    // The power-on value arrives without a write, so the window needs this first placement.
    PlaceMchWindow();
}

void HostBridge::Attach(Bus& bus) {
    bus.MapPciFunction(0, 0, *this);
    mchWindow_.Attach(bus);
}

void HostBridge::PlaceMchWindow() {
    const auto mchbar = static_cast<uint32_t>(Get(HOST_BRIDGE_MCHBAR, 32));
    // 0xFED10001 opens the window at 0xFED10000; 0xFED10000, with the enable clear, closes it.
    mchWindow_.Place((mchbar & MCHBAR_ENABLE) != 0
                         ? std::optional<uint32_t>(mchbar & MCHBAR_BASE_MASK)
                         : std::nullopt);
}

} // namespace vboard
