#include "gpio/SidebandMessage.h"

#include "core/BitField.h"
#include "core/BoundedWait.h"
#include "core/HwAccess.h"
#include "pch/PchResources.h"

constexpr uint32_t P2SB_REG_SBI_ADDRESS = 0xD0;
constexpr uint32_t P2SB_REG_SBI_DATA = 0xD4;
constexpr uint32_t P2SB_REG_SBI_STATUS = 0xD8;
constexpr uint32_t P2SB_REG_SBI_ROUTING = 0xDA;
constexpr uint32_t P2SB_REG_SBI_EXTENDED_ADDRESS = 0xDC;
constexpr uint32_t P2SB_REG_HIDE = 0xE1;

// The message address: the port in bits 31:24, the offset's low 16 bits in bits 15:0.
constexpr BitField SBI_ADDRESS_PORT{31, 24};
constexpr BitField SBI_ADDRESS_OFFSET{15, 0};

// Status: busy in bit 0, the response in bits 2:1, posted in bit 7, the opcode in bits 15:8.
// Starting a message keeps bits 6:0 and clears the posted bit.
constexpr uint16_t SBI_STATUS_BUSY = 1u << 0;
constexpr BitField SBI_STATUS_RESPONSE{2, 1};
constexpr BitField SBI_STATUS_KEPT{6, 0};
constexpr BitField SBI_STATUS_OPCODE{15, 8};
constexpr uint8_t SBI_OPCODE_GPIO_LOCK = 0x13;
constexpr uint16_t SBI_STATUS_KEEP = SBI_STATUS_KEPT.Mask();
constexpr uint16_t SBI_STATUS_GPIO_LOCK = SBI_STATUS_OPCODE.Value(SBI_OPCODE_GPIO_LOCK);
static_assert(SBI_STATUS_KEEP == 0x007F && SBI_STATUS_GPIO_LOCK == 0x1300);

// Routing: the byte enables in bits 15:12 (all four); no BAR or function id.
constexpr BitField SBI_ROUTING_BYTE_ENABLES{15, 12};
constexpr uint16_t SBI_ROUTING_ALL_BYTES = SBI_ROUTING_BYTE_ENABLES.Mask();
static_assert(SBI_ROUTING_ALL_BYTES == 0xF000);

// The interface answers within a few reads; the bound only keeps a wedged one from hanging the
// boot, and needs no stall.
constexpr WaitBound SIDEBAND_IDLE_WAIT{SIDEBAND_BUSY_POLL_LIMIT, 0};
constexpr uint8_t P2SB_REVEAL = 0;
constexpr uint8_t P2SB_HIDE = 1;

// Polls the busy bit; false when it never clears. `status` holds the last value read.
BOUNDED_WAIT_FUNCTION [[nodiscard]] static bool WaitSidebandIdle(uint32_t p2sb, uint16_t* status) {
    return PollUntil(SIDEBAND_IDLE_WAIT, [&]() WAIT_ATTEMPT {
        *status = MmioRead16(p2sb + P2SB_REG_SBI_STATUS);
        return (*status & SBI_STATUS_BUSY) == 0;
    });
}

StatusCode SendSidebandMessage(uint8_t portId, uint64_t offset, const uint32_t* data,
                               uint8_t* response) {
    const uint32_t p2sb = PciExpressAddress(PCH_DEVICE, PCH_P2SB_FUNCTION);
    const bool hidden = MmioRead16(p2sb + PCI_REG_VENDOR_ID) == PCI_ID_ABSENT;
    if (hidden) {
        MmioWrite8(p2sb + P2SB_REG_HIDE, P2SB_REVEAL);
    }
    StatusCode result = STATUS_DEVICE_ERROR;
    uint16_t status;
    if (WaitSidebandIdle(p2sb, &status)) {
        *response = SIDEBAND_RESPONSE_PENDING;
        MmioWrite32(p2sb + P2SB_REG_SBI_ADDRESS,
                    static_cast<uint32_t>(SBI_ADDRESS_PORT.Value(portId) |
                                          SBI_ADDRESS_OFFSET.Value(offset)));
        MmioWrite32(p2sb + P2SB_REG_SBI_EXTENDED_ADDRESS,
                    static_cast<uint32_t>(offset >> SBI_ADDRESS_OFFSET.Width()));
        MmioAndThenOr16(p2sb + P2SB_REG_SBI_STATUS, SBI_STATUS_KEEP, SBI_STATUS_GPIO_LOCK);
        MmioWrite16(p2sb + P2SB_REG_SBI_ROUTING, SBI_ROUTING_ALL_BYTES);
        MmioWrite32(p2sb + P2SB_REG_SBI_DATA, *data);
        MmioOr16(p2sb + P2SB_REG_SBI_STATUS, SBI_STATUS_BUSY);
        if (WaitSidebandIdle(p2sb, &status)) {
            *response = static_cast<uint8_t>(SBI_STATUS_RESPONSE.Get(status));
            result = *response == 0 ? STATUS_SUCCESS : STATUS_DEVICE_ERROR;
        }
    }
    if (hidden) {
        MmioWrite8(p2sb + P2SB_REG_HIDE, P2SB_HIDE);
    }
    return result;
}
