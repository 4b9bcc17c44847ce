// Which PCH this is, from the LPC bridge's device and revision id: its series, stepping and the
// number of root ports, SATA ports and USB 3.0 ports it has. Nothing is cached (the module has no
// writable data): every call reads the identity again.
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t PCH_SERIES_FULL = 1;
inline constexpr uint32_t PCH_SERIES_COMPACT = 2;
inline constexpr uint32_t PCH_SERIES_UNSUPPORTED = 3;

inline constexpr uint32_t PCH_FAMILY_KNOWN = 1; // series 1 or 2
inline constexpr uint32_t PCH_FAMILY_OTHER = 2;

inline constexpr uint32_t PCH_STEPPING_NONE = 39;

struct PchPortCounts {
    uint8_t RootPorts;
    uint8_t SataPorts;
    uint8_t Usb2Ports;
    uint8_t Usb3Ports;
};

uint32_t GetPchSeries();
// The ports a PCH of `series` has; none for a series other than 1 and 2.
PchPortCounts GetPchPortCounts(uint32_t series);
uint32_t GetPchStepping();
uint32_t GetPchFamily();
uint8_t GetPchRootPortCount();
uint8_t GetPchSataPortCount();
uint8_t GetPchUsb3PortCount();
