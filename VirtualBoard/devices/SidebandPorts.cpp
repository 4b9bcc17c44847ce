#include "devices/SidebandPorts.h"

namespace vboard {

SidebandPorts::SidebandPorts() {
    rtc_.Define(RTC_CONFIGURATION, 32, 0, 0xFFFFFFFF);
    itss_.Define(ITSS_GENERAL_CONTROL, 32, 0, 0xFFFFFFFF);
    smbus_.Define(SMBUS_GENERAL_CONTROL, 32, 0, 0xFFFFFFFF);
    // Reads 0; its only purpose is that the read completes the posted writes before it.
    lpc_.Define(LPC_WRITE_COMPLETION, 32, 0);
}

void SidebandPorts::Attach(Bus& bus) {
    bus.MapSideband(SIDEBAND_RTC, rtc_);
    bus.MapSideband(SIDEBAND_ITSS, itss_);
    bus.MapSideband(SIDEBAND_SMBUS, smbus_);
    bus.MapSideband(SIDEBAND_LPC, lpc_);
}

} // namespace vboard
