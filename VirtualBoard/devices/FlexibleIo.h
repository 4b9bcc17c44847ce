// The PCH's flexible-I/O block, sideband port 0xCF, which assigns the HSIO lanes to their
// controllers. The board models the LAN strap at 0x200: bit 31 says a lane is assigned to the
// integrated LAN, bits 28-30 select which (the lane numbers per selector are the module's).
#pragma once

#include "bus/Bus.h"
#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t SIDEBAND_FLEXIBLE_IO = 0xCF;
inline constexpr uint32_t FLEXIBLE_IO_SIZE = 0x10000;
inline constexpr uint32_t FLEXIBLE_IO_LAN_STRAP = 0x200;

class FlexibleIo : public RegisterBlock {
public:
    explicit FlexibleIo(uint32_t lanStrap);

    void Attach(Bus& bus) { bus.MapSideband(SIDEBAND_FLEXIBLE_IO, *this); }
};

} // namespace vboard
