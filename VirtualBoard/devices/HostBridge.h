// The processor's host bridge, bus 0 device 0 function 0: its identity, the legacy-region
// attribute registers that decide where accesses below 1 MiB go, and the memory controller's
// register window (MCHBAR, register 0x48: bits 31-15 the base, bit 0 the enable). The boot block
// that runs before PEI places the window at 0xFED10000 on these boards, so it decodes from
// power-on.
#pragma once

#include "devices/DecodeWindow.h"
#include "devices/MchRegisters.h"
#include "devices/PciConfigSpace.h"

#include <cstdint>
#include <optional>

namespace vboard {

inline constexpr uint32_t HOST_BRIDGE_LEGACY_REGION = 0x80; // seven 8-bit registers up to 0x86
inline constexpr uint32_t HOST_BRIDGE_LEGACY_REGION_COUNT = 7;
inline constexpr uint32_t HOST_BRIDGE_MCHBAR = 0x48;
inline constexpr uint32_t MCHBAR_BASE_MASK = 0xFFFF8000;
inline constexpr uint32_t MCHBAR_ENABLE = 1u << 0;
inline constexpr uint32_t MCH_WINDOW_POWER_ON = 0xFED10000;

class HostBridge : public PciConfigSpace {
public:
    HostBridge(uint16_t deviceId, uint8_t revisionId, bool pcuMailboxBusy = false);

    // Claims the configuration space and the MCH window where register 0x48 places it.
    void Attach(Bus& bus);
    MchRegisters& mch() { return mch_; }
    // Where the MCH window decodes now; empty while it is disabled (or collides).
    std::optional<uint32_t> MchBase() const { return mchWindow_.Base(); }

private:
    void PlaceMchWindow();

    MchRegisters mch_;
    MmioDecodeWindow mchWindow_{mch_, MCH_WINDOW_SIZE};
};

} // namespace vboard
