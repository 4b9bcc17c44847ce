#include "devices/Lpc.h"

namespace vboard {

Lpc::Lpc(uint16_t deviceId, uint8_t revisionId) : PciConfigSpace(deviceId, revisionId, 0x060100) {
    // COM A/B, LPT and FDD range selects.
    Define(LPC_IO_DECODE, 16, 0, 0x1377);
    // Fixed-range enables: serial, parallel and floppy ports, then the KBC, microcontroller and
    // Super I/O configuration ports.
    Define(LPC_IO_ENABLES, 16, 0, 0x3F0F);
    for (uint32_t range = 0; range < 4; ++range) {
        // Address mask (23:18), base (15:2) and enable (0).
        Define(LPC_GENERIC_RANGE0 + 4 * range, 32, 0, 0x00FCFFFD);
    }
    Define(LPC_BIOS_DECODE, 16, 0xFFCF, 0xFFCF);
}

} // namespace vboard
