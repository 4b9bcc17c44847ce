/*
 * Derives a chipset's identity from its device and revision ids. The device id selects the series,
 * and the series then selects the rows of two tables that supply the stepping code and the port
 * counts.
 */
#include "devices/PchIdentity.h"

#include <array>

namespace vboard {

namespace {

uint32_t SeriesOf(uint16_t deviceId) {
    // 0xA14C lies inside the range but is not accepted, so it comes out as unsupported.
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

// Revision ids repeat across series, so a row is matched on both: 0x20 gives 2 in one series and
// 37 in the other.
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

// What each supported series reports beside its id.
struct SeriesPorts {
    uint32_t series;
    uint32_t family;
    uint8_t rootPorts;
    uint8_t sataPorts;
    uint8_t usb3Ports;
};

constexpr std::array<SeriesPorts, 2> SERIES_PORTS = {{
    {PCH_SERIES_FULL, 1, 20, 8, 10},
    {PCH_SERIES_COMPACT, 1, 12, 3, 6},
}};

} // namespace

PchIdentity IdentifyPch(uint16_t deviceId, uint8_t revisionId) {
    PchIdentity identity;
    identity.deviceId = deviceId;
    identity.revisionId = revisionId;
    identity.series = SeriesOf(deviceId);
    // A revision without a row leaves the stepping at its default. For example, 0xA143 with
    // revision 0x31 gets code 4.
    for (const Stepping& stepping : STEPPINGS) {
        if (stepping.series == identity.series && stepping.revisionId == revisionId) {
            identity.stepping = stepping.code;
        }
    }
    // An unsupported series has no row in either table, so only its ids and series are filled in.
    for (const SeriesPorts& ports : SERIES_PORTS) {
        if (ports.series == identity.series) {
            identity.family = ports.family;
            identity.rootPorts = ports.rootPorts;
            identity.sataPorts = ports.sataPorts;
            identity.usb3Ports = ports.usb3Ports;
        }
    }
    return identity;
}

} // namespace vboard
