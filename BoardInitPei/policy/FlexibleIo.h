// The flexible-I/O block of the PCH (sideband port 0xCF): which controller owns each HSIO lane,
// and the strap that gives the integrated LAN its lane.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

inline constexpr uint8_t PCR_PORT_FLEXIBLE_IO = 0xCF;

// Lane L's owner code: bits 4 * (L mod 8) + 3 .. 4 * (L mod 8) of the word at 0x250 + 4 * (L div
// 8).
inline constexpr uint16_t FLEXIBLE_IO_LANE_OWNER = 0x250;
inline constexpr uint8_t LANE_OWNER_PCIE = 0;
inline constexpr uint8_t LANE_OWNER_SATA = 2;

// Bit 31 says a lane is assigned to the LAN, bits 30-28 select which.
inline constexpr uint16_t FLEXIBLE_IO_LAN_STRAP = 0x200;
inline constexpr BitField LAN_STRAP_ASSIGNED = Bit(31);
inline constexpr BitField LAN_STRAP_SELECTOR{30, 28};
