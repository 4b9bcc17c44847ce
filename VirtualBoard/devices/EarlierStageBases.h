// What the boot stage before this module leaves behind when it locks the DMI secured registers:
// it places the PCH's fixed resources first, then locks, so the module finds them placed and can
// change none of them. This mirrors the module's own base placement (its ACPI, PWRM and TCO
// steps): the values are written down again here, on the board's side, so that a wrong value in
// the module still shows against them.
//
// - ACPI I/O base 0x1800 with its decode enabled (PMC 0x40, 0x44 bit 7): already so at power-on
//   on these boards (see Pmc.h); the stage writes its DMI copy.
// - PWRM base 0xFE000000 with its decode enabled (PMC 0x48, 0x44 bit 8), and its DMI copy.
// - TCO base 0x400, enabled and locked (SMBus function 0x50, 0x54 bits 8 and 0), and its DMI
//   copy; unless the scenario's TCO lock says the TCO base was locked before anything placed
//   it, in which case the TCO base and its copy stay at their power-on values.
#pragma once

#include "devices/DmiPort.h"
#include "devices/Pmc.h"
#include "devices/SmbusFunction.h"

#include <cstdint>

namespace vboard {

inline constexpr uint16_t EARLIER_STAGE_ACPI_BASE = 0x1800;
inline constexpr uint32_t EARLIER_STAGE_PWRM_BASE = 0xFE000000;
inline constexpr uint16_t EARLIER_STAGE_TCO_BASE = 0x0400;

struct EarlierStageBases {
    uint32_t pchSeries; // PCH_SERIES_*: the DMI destinations differ on the compact series
    bool tcoPlaced;     // false: the TCO base was locked unplaced
};

// Sets the registers as the stage left them (power-on state: no write hooks, no lock checks).
void PlaceEarlierStageBases(const EarlierStageBases& stage, Pmc& pmc, SmbusFunction& smbus,
                            DmiPort& dmi);

} // namespace vboard
