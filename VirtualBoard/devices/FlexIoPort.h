// The PCH's flexible-I/O sideband port (0xCF): which controller owns each HSIO lane. The lane
// owner codes (0x250..0x26C, 4 bits per lane, eight lanes a word) come from the PCH's straps and
// are read-only to the firmware; the scenario gives them. The board adds the LAN's lane strap
// (0x200) to the same port (BoardModels).
#pragma once

#include "bus/Bus.h"
#include "devices/RegisterBlock.h"

#include <array>
#include <cstdint>

namespace vboard {

inline constexpr uint8_t SIDEBAND_FLEXIBLE_IO = 0xCF;
inline constexpr uint32_t FLEXIBLE_IO_LANE_OWNERS = 0x250;
inline constexpr uint32_t FLEXIBLE_IO_LANE_OWNER_WORDS = 8;

inline constexpr uint8_t LANE_OWNER_PCIE = 0;
inline constexpr uint8_t LANE_OWNER_USB3 = 1;
inline constexpr uint8_t LANE_OWNER_SATA = 2;
inline constexpr uint8_t LANE_OWNER_NONE = 0xF;

class FlexIoPort : public RegisterBlock {
public:
    explicit FlexIoPort(const std::array<uint32_t, FLEXIBLE_IO_LANE_OWNER_WORDS>& laneOwners);

    // Lane `lane`'s owner code, 0..63.
    uint8_t LaneOwner(uint32_t lane) const;
};

} // namespace vboard
