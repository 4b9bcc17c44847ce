#include "gpio/SidebandMessage.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"
#include "pch/PchResources.h"

constexpr uint32_t P2SB_REG_SBI_ADDRESS = 0xD0;
constexpr uint32_t P2SB_REG_SBI_DATA = 0xD4;
constexpr uint32_t P2SB_REG_SBI_STATUS = 0xD8;
constexpr uint32_t P2SB_REG_SBI_ROUTING = 0xDA;
constexpr uint32_t P2SB_REG_SBI_EXTENDED_ADDRESS = 0xDC;
constexpr uint32_t P2SB_REG_HIDE = 0xE1;

constexpr uint16_t SBI_STATUS_BUSY = 1u << 0;
constexpr uint32_t SBI_STATUS_RESPONSE_SHIFT = 1;
constexpr uint16_t SBI_STATUS_RESPONSE_MASK = 0x3;
// Keeps bits 6:0; clears the posted bit 7 and puts the GPIO-lock opcode in bits 15:8.
constexpr uint16_t SBI_STATUS_KEEP = 0x007F;
constexpr uint16_t SBI_OPCODE_GPIO_LOCK = 0x1300;
// All four byte enables; no BAR or function id.
constexpr uint16_t SBI_ROUTING_ALL_BYTES = 0xF000;
constexpr uint8_t P2SB_REVEAL = 0;
constexpr uint8_t P2SB_HIDE = 1;

// Polls the busy bit; false when it never clears. `status` holds the last value read.
BOUNDED_WAIT_FUNCTION static bool WaitSidebandIdle(uint32_t p2sb, uint16_t* status) {
    for (uint32_t reads = 0; reads < SIDEBAND_BUSY_POLL_LIMIT; ++reads) {
        *status = MmioRead16(p2sb + P2SB_REG_SBI_STATUS);
        if ((*status & SBI_STATUS_BUSY) == 0) {
            return true;
        }
    }
    return false;
}

StatusCode SendSidebandMessage(uint8_t portId, uint64_t offset, const uint32_t* data,
                               uint8_t* response) {
    const uint32_t p2sb = PciExpressAddress(PCH_DEVICE, PCH_P2SB_FUNCTION);
    const bool hidden = MmioRead16(p2sb + PCI_REG_VENDOR_ID_16) == PCI_VENDOR_ABSENT;
    if (hidden) {
        MmioWrite8(p2sb + P2SB_REG_HIDE, P2SB_REVEAL);
    }
    StatusCode result = STATUS_DEVICE_ERROR;
    uint16_t status;
    if (WaitSidebandIdle(p2sb, &status)) {
        *response = SIDEBAND_RESPONSE_PENDING;
        MmioWrite32(p2sb + P2SB_REG_SBI_ADDRESS,
                    static_cast<uint32_t>(portId) << 24 | static_cast<uint32_t>(offset & 0xFFFF));
        MmioWrite32(p2sb + P2SB_REG_SBI_EXTENDED_ADDRESS, static_cast<uint32_t>(offset >> 16));
        MmioAndThenOr16(p2sb + P2SB_REG_SBI_STATUS, SBI_STATUS_KEEP, SBI_OPCODE_GPIO_LOCK);
        MmioWrite16(p2sb + P2SB_REG_SBI_ROUTING, SBI_ROUTING_ALL_BYTES);
        MmioWrite32(p2sb + P2SB_REG_SBI_DATA, *data);
        MmioOr16(p2sb + P2SB_REG_SBI_STATUS, SBI_STATUS_BUSY);
        if (WaitSidebandIdle(p2sb, &status)) {
            *response = static_cast<uint8_t>((status >> SBI_STATUS_RESPONSE_SHIFT) &
                                             SBI_STATUS_RESPONSE_MASK);
            result = *response == 0 ? STATUS_SUCCESS : STATUS_DEVICE_ERROR;
        }
    }
    if (hidden) {
        MmioWrite8(p2sb + P2SB_REG_HIDE, P2SB_HIDE);
    }
    return result;
}
