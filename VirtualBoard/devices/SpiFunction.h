// The SPI flash controller, bus 0 device 31 function 5: its BIOS decode enable (0xD8), which the
// module writes when the BIOS boots from SPI, and BAR0 with the controller's registers decoded
// there. Of those the board models register 0x60, the flash descriptor's LAN region, which the
// PCH policy reads to tell whether the integrated LAN has its firmware region.
#pragma once

#include "bus/Bus.h"
#include "devices/DecodeWindow.h"
#include "devices/PciConfigSpace.h"
#include "devices/RegisterBlock.h"

#include <cstdint>
#include <optional>

namespace vboard {

inline constexpr uint8_t SPI_DEVICE = 31;
inline constexpr uint8_t SPI_FUNCTION = 5;
inline constexpr uint32_t SPI_BIOS_DECODE = 0xD8;
inline constexpr uint32_t SPI_BAR0_POWER_ON = 0xFE010000; // where the boot block placed it
inline constexpr uint32_t SPI_MMIO_SIZE = 0x1000;
inline constexpr uint32_t SPI_LAN_REGION = 0x60; // 0x00007FFF: the flash has no LAN region

class SpiFunction : public PciConfigSpace {
public:
    SpiFunction(uint16_t deviceId, uint8_t revisionId, uint32_t lanRegion);

    void Attach(Bus& bus);
    RegisterBlock& registers() { return registers_; }
    std::optional<uint32_t> Base() const { return window_.Base(); }

private:
    void PlaceRegisters();

    RegisterBlock registers_{SPI_MMIO_SIZE};
    MmioDecodeWindow window_{registers_, SPI_MMIO_SIZE};
};

} // namespace vboard
