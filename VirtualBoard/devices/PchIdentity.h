// What the board's PCH is, from its LPC device id and revision: the series, stepping code, family
// and port counts that the silicon reports through its id. The PSF model places the ME functions'
// registers by series, and the report shows the identity. Mirrors the module's PCH
// identification: the id ranges, steppings and counts are written here again, not taken from the
// module, so that a wrong row on the module's side shows against them.
#pragma once

#include <cstdint>

namespace vboard {

inline constexpr uint32_t PCH_SERIES_FULL = 1;
inline constexpr uint32_t PCH_SERIES_COMPACT = 2;
inline constexpr uint32_t PCH_SERIES_UNSUPPORTED = 3;
inline constexpr uint32_t PCH_STEPPING_NONE = 39;

struct PchIdentity {
    uint16_t deviceId = 0;
    uint8_t revisionId = 0;
    uint32_t series = PCH_SERIES_UNSUPPORTED;
    uint32_t stepping = PCH_STEPPING_NONE;
    uint32_t family = 2; // 1 for series 1 and 2
    uint8_t rootPorts = 0;
    uint8_t sataPorts = 0;
    uint8_t usb3Ports = 0;
};

PchIdentity IdentifyPch(uint16_t deviceId, uint8_t revisionId);

// The device id of another PCH function: it shares the LPC device id's family byte (0xA1xx or
// 0x9Dxx), with `low` as its low byte.
constexpr uint16_t PchFunctionId(uint16_t lpcDeviceId, uint8_t low) {
    return static_cast<uint16_t>((lpcDeviceId & 0xFF00) | low);
}

} // namespace vboard
