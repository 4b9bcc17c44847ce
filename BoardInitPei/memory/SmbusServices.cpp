/*
 * Runs one SMBus transaction at a time by polling the host controller's I/O registers. The four
 * services only choose the protocol and shape the address word or data. SmbusExecute finds the I/O
 * base, has ControllerReady check and clear the status, loads the registers, starts the
 * transaction, waits for its end, and collects outcome and data.
 */
#include "memory/SmbusServices.h"

#include "core/HwAccess.h"
#include "identification/FruSmbus.h"

namespace {

void Report(StatusCode* status, StatusCode outcome) {
    if (status != nullptr) {
        *status = outcome;
    }
}

// The ready check before a transaction: a controller another agent holds (in use) is left
// alone; a busy one gets its status cleared and no transaction; an idle one has whatever status
// an earlier transaction left cleared.
bool ControllerReady(uint16_t base) {
    const uint8_t hostStatus = IoRead8(base + SMBUS_HOST_STATUS);
    if ((hostStatus & SMBUS_STATUS_IN_USE) != 0) {
        return false;
    }
    if ((hostStatus & SMBUS_STATUS_HOST_BUSY) != 0) {
        IoWrite8(base + SMBUS_HOST_STATUS, SMBUS_STATUS_CLEAR_ALL);
        return false;
    }
    // Writing the value back clears just the bits that were seen set; the in-use bit is zero here,
    // so it is not written.
    IoWrite8(base + SMBUS_HOST_STATUS, hostStatus);
    return true;
}

} // namespace

uint32_t GetSmbusIoBase() {
    return MmioRead32(PciExpressAddress(31, 4) + SMBUS_REG_IO_BASE) & ~SMBUS_IO_BASE_FLAGS;
}

BOUNDED_WAIT_FUNCTION uint16_t SmbusExecute(uint8_t protocol, uint32_t addressWord, uint32_t data,
                                            StatusCode* status) {
    const auto base = static_cast<uint16_t>(GetSmbusIoBase());
    if (!ControllerReady(base)) {
        Report(status, STATUS_TIMEOUT);
        // A read that could not start returns 0 here, which looks like data: only status tells the
        // two apart.
        return static_cast<uint16_t>(data);
    }
    const bool pec = SMBUS_ADDRESS_PEC.Get(addressWord) != 0;
    const uint8_t control = protocol | (pec ? SMBUS_PROTOCOL_PEC : 0);

    IoWrite8(base + SMBUS_HOST_COMMAND,
             static_cast<uint8_t>(SMBUS_ADDRESS_COMMAND.Get(addressWord)));
    IoWrite8(base + SMBUS_HOST_DATA0, static_cast<uint8_t>(data));
    IoWrite8(base + SMBUS_HOST_DATA1, static_cast<uint8_t>(data >> 8));
    IoWrite8(base + SMBUS_AUX_CONTROL, pec ? SMBUS_AUX_CONTROL_AUTO_PEC : 0);
    IoWrite8(base + SMBUS_TRANSMIT_ADDRESS,
             static_cast<uint8_t>(SMBUS_ADDRESS_SLAVE.Get(addressWord)));

    // Start goes in last, once the registers above hold the whole transaction. A word read with
    // PEC writes 0x0C + 0x80 + 0x40 = 0xCC.
    IoWrite8(base + SMBUS_HOST_CONTROL, static_cast<uint8_t>(control + SMBUS_CONTROL_START));
    uint8_t hostStatus = 0;
    const bool ended = PollUntil(SMBUS_COMPLETION_WAIT, [&]() WAIT_ATTEMPT {
        hostStatus = IoRead8(base + SMBUS_HOST_STATUS);
        return (hostStatus & SMBUS_STATUS_TRANSACTION_ENDED) != 0;
    });
    StatusCode outcome = STATUS_SUCCESS;
    if (!ended) {
        outcome = STATUS_TIMEOUT;
    } else if ((hostStatus & SMBUS_STATUS_ERRORS) != 0) {
        IoWrite8(base + SMBUS_HOST_STATUS, SMBUS_STATUS_ERRORS);
        const bool crcError = (IoRead8(base + SMBUS_AUX_STATUS) & SMBUS_AUX_STATUS_CRC_ERROR) != 0;
        outcome = crcError ? STATUS_CRC_ERROR : STATUS_DEVICE_ERROR;
    }

    // The data registers are read whatever the outcome, so the returned word counts as a result
    // only when the outcome is STATUS_SUCCESS.
    const uint8_t high = IoRead8(base + SMBUS_HOST_DATA1);
    const uint8_t low = IoRead8(base + SMBUS_HOST_DATA0);
    IoWrite8(base + SMBUS_HOST_STATUS, SMBUS_STATUS_CLEAR_ALL);
    IoWrite8(base + SMBUS_AUX_STATUS, SMBUS_AUX_STATUS_CRC_ERROR);
    Report(status, outcome);
    return static_cast<uint16_t>(high << 8 | low);
}

uint16_t SmbusReadByte(uint32_t addressWord, StatusCode* status) {
    // Callers may leave the read bit out: 0x10A0 becomes 0x10A1, command 0x10 to slave byte 0xA1.
    // The write services pass the address word unchanged, so there bit 0 must already be 0.
    return SmbusExecute(SMBUS_PROTOCOL_BYTE_DATA, addressWord | SMBUS_ADDRESS_READ, 0, status);
}

uint16_t SmbusReadWord(uint32_t addressWord, StatusCode* status) {
    return SmbusExecute(SMBUS_PROTOCOL_WORD_DATA, addressWord | SMBUS_ADDRESS_READ, 0, status);
}

uint16_t SmbusWriteByte(uint32_t addressWord, uint32_t value, StatusCode* status) {
    return SmbusExecute(SMBUS_PROTOCOL_BYTE_DATA, addressWord, value & 0xFF, status);
}

uint16_t SmbusWriteWord(uint32_t addressWord, uint32_t value, StatusCode* status) {
    return SmbusExecute(SMBUS_PROTOCOL_WORD_DATA, addressWord, value & 0xFFFF, status);
}
