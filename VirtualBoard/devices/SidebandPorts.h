// The sideband targets the module touches only in passing, each a plain 64 KiB register space with
// the registers it uses: the RTC (port 0xC3), the interrupt and timer subsystem (0xC4), the SMBus
// controller (0xC6) and the LPC controller (0xC7), whose register 0x3418 the module reads after
// every sideband write to complete it.
#pragma once

#include "bus/Bus.h"
#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t SIDEBAND_RTC = 0xC3;
inline constexpr uint32_t RTC_CONFIGURATION = 0x3400;
inline constexpr uint8_t SIDEBAND_ITSS = 0xC4;
inline constexpr uint32_t ITSS_GENERAL_CONTROL = 0x31FC;
inline constexpr uint8_t SIDEBAND_SMBUS = 0xC6;
inline constexpr uint32_t SMBUS_GENERAL_CONTROL = 0x000C;
inline constexpr uint8_t SIDEBAND_LPC = 0xC7;
inline constexpr uint32_t LPC_WRITE_COMPLETION = 0x3418;

class SidebandPorts {
public:
    SidebandPorts();
    SidebandPorts(const SidebandPorts&) = delete;
    SidebandPorts& operator=(const SidebandPorts&) = delete;

    void Attach(Bus& bus);

    RegisterBlock& rtc() { return rtc_; }
    RegisterBlock& itss() { return itss_; }
    RegisterBlock& smbus() { return smbus_; }
    RegisterBlock& lpc() { return lpc_; }

private:
    RegisterBlock rtc_{SIDEBAND_PORT_SIZE};
    RegisterBlock itss_{SIDEBAND_PORT_SIZE};
    RegisterBlock smbus_{SIDEBAND_PORT_SIZE};
    RegisterBlock lpc_{SIDEBAND_PORT_SIZE};
};

} // namespace vboard
