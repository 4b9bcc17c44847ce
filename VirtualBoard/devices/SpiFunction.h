// The SPI flash controller, bus 0 device 31 function 5. Only its BIOS decode enable (0xD8) is
// modelled: the module writes it there when the BIOS boots from SPI.
#pragma once

#include "devices/PciConfigSpace.h"

#include <cstdint>

namespace vboard {

inline constexpr uint8_t SPI_DEVICE = 31;
inline constexpr uint8_t SPI_FUNCTION = 5;
inline constexpr uint32_t SPI_BIOS_DECODE = 0xD8;

class SpiFunction : public PciConfigSpace {
public:
    SpiFunction(uint16_t deviceId, uint8_t revisionId);
};

} // namespace vboard
