/*
 * Derives the PCH's series, stepping and port counts by looking up the LPC bridge's ids in
 * constant tables. The device id gives the series, and the other answers build on it: the stepping
 * needs the revision id as well, while the port counts need the series alone. An unknown id is no
 * error but yields the unsupported series, no ports and PCH_STEPPING_NONE.
 */
#include "pch/PchIdentification.h"

#include "core/HwAccess.h"
#include "core/PciHeader.h"
#include "pch/LpcDecode.h"

// A run of device ids, both ends included; a single id has First equal to Last.
struct DeviceIdRun {
    uint16_t First;
    uint16_t Last;
    uint32_t Series;
};

// 0xA14C lies between the two full-series runs and belongs to neither.
constexpr DeviceIdRun SERIES_BY_DEVICE_ID[] = {
    {0xA140, 0xA14B, PCH_SERIES_FULL},    {0xA14D, 0xA151, PCH_SERIES_FULL},
    {0x9D40, 0x9D43, PCH_SERIES_COMPACT}, {0x9D46, 0x9D46, PCH_SERIES_COMPACT},
    {0x9D48, 0x9D48, PCH_SERIES_COMPACT},
};

struct SteppingCode {
    uint32_t Series;
    uint8_t RevisionId;
    uint32_t Code;
};

// Revision ids repeat across the series, so both columns must match: 0x10 is code 1 in the full
// series but 35 in the compact one.
constexpr SteppingCode STEPPINGS[] = {
    {PCH_SERIES_FULL, 0x10, 1},     {PCH_SERIES_FULL, 0x20, 2},     {PCH_SERIES_FULL, 0x30, 3},
    {PCH_SERIES_FULL, 0x31, 4},     {PCH_SERIES_COMPACT, 0x10, 35}, {PCH_SERIES_COMPACT, 0x11, 36},
    {PCH_SERIES_COMPACT, 0x20, 37}, {PCH_SERIES_COMPACT, 0x21, 38},
};

constexpr PchPortCounts FULL_SERIES_PORTS = {20, 8, 16, 10};
constexpr PchPortCounts COMPACT_SERIES_PORTS = {12, 3, 12, 6};
constexpr PchPortCounts NO_PORTS = {0, 0, 0, 0};

static uint32_t LpcConfig() {
    return PciExpressAddress(PCH_DEVICE, PCH_LPC_FUNCTION);
}

static uint32_t SeriesOf(uint16_t deviceId) {
    for (const DeviceIdRun& run : SERIES_BY_DEVICE_ID) {
        if (deviceId >= run.First && deviceId <= run.Last) {
            return run.Series;
        }
    }
    return PCH_SERIES_UNSUPPORTED;
}

PchPortCounts GetPchPortCounts(uint32_t series) {
    switch (series) {
    case PCH_SERIES_FULL:
        return FULL_SERIES_PORTS;
    case PCH_SERIES_COMPACT:
        return COMPACT_SERIES_PORTS;
    default:
        return NO_PORTS;
    }
}

uint32_t GetPchSeries() {
    return SeriesOf(MmioRead16(LpcConfig() + PCI_REG_DEVICE_ID));
}

uint32_t GetPchStepping() {
    const uint8_t revisionId = MmioRead8(LpcConfig() + PCI_REG_REVISION_ID);
    const uint32_t series = SeriesOf(MmioRead16(LpcConfig() + PCI_REG_DEVICE_ID));
    for (const SteppingCode& stepping : STEPPINGS) {
        if (stepping.Series == series && stepping.RevisionId == revisionId) {
            return stepping.Code;
        }
    }
    // Reached for an unlisted revision and for every unsupported series, as no row carries that
    // series.
    return PCH_STEPPING_NONE;
}

uint32_t GetPchFamily() {
    return GetPchSeries() == PCH_SERIES_UNSUPPORTED ? PCH_FAMILY_OTHER : PCH_FAMILY_KNOWN;
}

uint8_t GetPchRootPortCount() {
    return GetPchPortCounts(GetPchSeries()).RootPorts;
}

uint8_t GetPchSataPortCount() {
    return GetPchPortCounts(GetPchSeries()).SataPorts;
}

uint8_t GetPchUsb3PortCount() {
    return GetPchPortCounts(GetPchSeries()).Usb3Ports;
}
