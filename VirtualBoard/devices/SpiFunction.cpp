#include "devices/SpiFunction.h"

namespace vboard {

SpiFunction::SpiFunction(uint16_t deviceId, uint8_t revisionId)
    : PciConfigSpace(deviceId, revisionId, 0x0C8000) {
    Define(SPI_BIOS_DECODE, 16, 0xFFCF, 0xFFCF);
}

} // namespace vboard
