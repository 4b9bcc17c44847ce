#include "devices/PchIdentity.h"

#include <array>

namespace vboard {

namespace {

uint32_t SeriesOf(uint16_t deviceId) {
    if (deviceId >= 0xA140 && deviceId <= 0xA151 && deviceId != 0xA14C) {
        return PCH_SERIES_FULL;
    }
    if ((deviceId >= 0x9D40 && deviceId <= 0x9D43) || deviceId == 0x9D46 || deviceId == 0x9D48) {
        return PCH_SERIES_COMPACT;
    }
    return PCH_SERIES_UNSUPPORTED;
}

struct Stepping {
    uint32_t series;
    uint8_t revisionId;
    uint32_t code;
};

constexpr std::array<Stepping, 8> STEPPINGS = {{
    {PCH_SERIES_FULL, 0x10, 1},
    {PCH_SERIES_FULL, 0x20, 2},
    {PCH_SERIES_FULL, 0x30, 3},
    {PCH_SERIES_FULL, 0x31, 4},
    {PCH_SERIES_COMPACT, 0x10, 35},
    {PCH_SERIES_COMPACT, 0x11, 36},
    {PCH_SERIES_COMPACT, 0x20, 37},
    {PCH_SERIES_COMPACT, 0x21, 38},
}};

} // namespace

PchIdentity IdentifyPch(uint16_t deviceId, uint8_t revisionId) {
    PchIdentity identity;
    identity.deviceId = deviceId;
    identity.revisionId = revisionId;
    identity.series = SeriesOf(deviceId);
    for (const Stepping& stepping : STEPPINGS) {
        if (stepping.series == identity.series && stepping.revisionId == revisionId) {
            identity.stepping = stepping.code;
        }
    }
    switch (identity.series) {
    case PCH_SERIES_FULL:
        identity.family = 1;
        identity.rootPorts = 20;
        identity.sataPorts = 8;
        identity.usb3Ports = 10;
        break;
    case PCH_SERIES_COMPACT:
        identity.family = 1;
        identity.rootPorts = 12;
        identity.sataPorts = 3;
        identity.usb3Ports = 6;
        break;
    default:
        break;
    }
    return identity;
}

} // namespace vboard
