/*
 * Turns port accesses into transactions with the devices on the SMBus. A write of the start bit
 * runs a byte or word data command to its end within that one access, while an I2C read pauses
 * after each byte and goes on when byte done is cleared. Finish is the one way out of a started
 * transaction, whether it ends well, with an error or by a kill: it clears busy and running_ and
 * adds the result bits. While running_ is set Start does nothing, so the last entry of
 * transactions_ is the one under way.
 */
#include "devices/SmbusHostController.h"

#include "bus/BootAbort.h"

#include <array>
#include <string>

namespace vboard {

namespace {

constexpr uint8_t AUX_CONTROL_AUTO_CRC = 1u << 0;
constexpr uint8_t AUX_STATUS_CRC_ERROR = 1u << 0;

// The SMBus packet error code: CRC-8, polynomial x^8 + x^2 + x + 1, initial value 0. Every
// transaction runs it over its address, command and data bytes, PEC or not, so it goes by a
// table of the remainder of each byte, made at compile time from the bitwise division.
consteval std::array<uint8_t, 256> Crc8Table() {
    std::array<uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        uint8_t crc = static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // 0x01 moves up seven times to 0x80, and the eighth step shifts that bit out and
            // leaves 0x07.
            crc = (crc & 0x80) != 0 ? static_cast<uint8_t>(crc << 1 ^ 0x07)
                                    : static_cast<uint8_t>(crc << 1);
        }
        table[byte] = crc;
    }
    return table;
}
constexpr std::array<uint8_t, 256> CRC8_TABLE = Crc8Table();
static_assert(CRC8_TABLE[0x01] == 0x07 && CRC8_TABLE[0x80] == 0x89 && CRC8_TABLE[0xFF] == 0xF3);

uint8_t Crc8(uint8_t crc, uint8_t byte) {
    return CRC8_TABLE[crc ^ byte];
}

} // namespace

uint8_t SmbusHostController::ReadPort(uint16_t offset) {
    // The model answers first even under a script, so stuck-busy reads are still counted and the
    // script is handed the modelled value.
    const uint8_t value = ModelPort(offset);
    return script_.Empty() ? value : static_cast<uint8_t>(script_.Answer(offset, value));
}

uint8_t SmbusHostController::ModelPort(uint16_t offset) {
    switch (offset) {
    case SMBUS_HOST_STATUS: {
        const uint8_t status = stuckBusy_ ? status_ | SMBUS_STATUS_BUSY : status_;
        stuckBusyReads_ += stuckBusy_ ? 1 : 0;
        return status;
    }
    case SMBUS_HOST_CONTROL:
        return control_;
    case SMBUS_HOST_COMMAND:
        return command_;
    case SMBUS_TRANSMIT_ADDRESS:
        return address_;
    case SMBUS_HOST_DATA0:
        return data0_;
    case SMBUS_HOST_DATA1:
        return data1_;
    case SMBUS_BLOCK_DATA:
        return blockData_;
    case SMBUS_AUX_STATUS:
        return auxStatus_;
    case SMBUS_AUX_CONTROL:
        return auxControl_;
    default:
        return 0;
    }
}

void SmbusHostController::WritePort(uint16_t offset, uint8_t value) {
    switch (offset) {
    case SMBUS_HOST_STATUS: {
        // Only bits that were set count as cleared: 0xFF written over 0x81 gives 0x80, so byte
        // done goes and busy stays. Writing 0x80 with byte done already clear does not advance the
        // read.
        const uint8_t cleared = value & SMBUS_STATUS_WRITE_ONE_TO_CLEAR & status_;
        // The bit goes before ByteDoneCleared runs, since that may set it again for the next byte.
        status_ &= static_cast<uint8_t>(~cleared);
        if ((cleared & SMBUS_STATUS_BYTE_DONE) != 0) {
            ByteDoneCleared();
        }
        break;
    }
    case SMBUS_HOST_CONTROL:
        // Stored before Start, which takes the command and PEC from control_; kill wins when both
        // bits are written.
        control_ = value & static_cast<uint8_t>(~SMBUS_CONTROL_START);
        if ((value & SMBUS_CONTROL_KILL) != 0) {
            if (running_) {
                Finish(SMBUS_STATUS_FAILED);
            }
        } else if ((value & SMBUS_CONTROL_START) != 0) {
            Start();
        }
        break;
    case SMBUS_HOST_COMMAND:
        command_ = value;
        break;
    case SMBUS_TRANSMIT_ADDRESS:
        address_ = value;
        break;
    case SMBUS_HOST_DATA0:
        data0_ = value;
        break;
    case SMBUS_HOST_DATA1:
        data1_ = value;
        break;
    case SMBUS_BLOCK_DATA:
        blockData_ = value;
        break;
    case SMBUS_AUX_STATUS:
        auxStatus_ &= static_cast<uint8_t>(~value);
        break;
    case SMBUS_AUX_CONTROL:
        auxControl_ = value;
        break;
    default:
        break;
    }
}

void SmbusHostController::Start() {
    if (!hostEnabled_ || stuckBusy_ || running_) {
        return;
    }
    // A control value of 0x48 holds the start bit and command 2, byte data: 0x48 masked with 0x1C
    // is 0x08, shifted down by 2.
    const uint8_t protocol = (control_ & SMBUS_CONTROL_COMMAND_MASK) >> SMBUS_CONTROL_COMMAND_SHIFT;
    if (protocol != SMBUS_COMMAND_BYTE_DATA && protocol != SMBUS_COMMAND_WORD_DATA &&
        protocol != SMBUS_COMMAND_I2C_READ) {
        throw BootAbort("SMBus host controller: command " + std::to_string(protocol) +
                        " is not modelled");
    }
    const bool pec = (control_ & SMBUS_CONTROL_PEC) != 0;
    if (pec && ((auxControl_ & AUX_CONTROL_AUTO_CRC) == 0 || protocol == SMBUS_COMMAND_I2C_READ)) {
        throw BootAbort("SMBus host controller: packet error checking without automatic CRC or "
                        "on an I2C read is not modelled");
    }
    running_ = true;
    status_ |= SMBUS_STATUS_BUSY;
    // The reference stays valid for the whole call, as nothing is appended while running_ is set.
    SmbusTransaction& transaction = transactions_.emplace_back();
    transaction.address = address_ >> 1;
    transaction.protocol = protocol;
    transaction.pec = pec;
    // An I2C read sends its offset from host data 1; the other commands their command byte.
    transaction.command = protocol == SMBUS_COMMAND_I2C_READ ? data1_ : command_;
    if (dataTransactionsHang_ && protocol != SMBUS_COMMAND_I2C_READ) {
        // Busy and running_ stay set, so only a kill ends it.
        transaction.hung = true;
        return;
    }
    SmbusDevice* device = bus_.At(transaction.address);
    if (device == nullptr) {
        Finish(SMBUS_STATUS_DEVICE_ERROR);
        return;
    }
    transaction.acknowledged = true;
    if (protocol == SMBUS_COMMAND_I2C_READ) {
        StartI2cRead(*device, transaction);
    } else {
        RunByteOrWordData(*device, transaction, protocol == SMBUS_COMMAND_WORD_DATA ? 2 : 1, pec);
    }
}

void SmbusHostController::RunByteOrWordData(SmbusDevice& device, SmbusTransaction& transaction,
                                            unsigned bytes, bool pec) {
    const bool read = (address_ & 1) != 0;
    const uint8_t writeAddress = address_ & static_cast<uint8_t>(~1u);
    // The command goes out under the write address even for a read, which then adds its own
    // address: a read at 0xA1 covers 0xA0, the command, 0xA1 and the data.
    uint8_t crc = Crc8(Crc8(0, writeAddress), transaction.command);
    device.Start(false);
    if (!device.Receive(transaction.command)) {
        device.Stop();
        Finish(SMBUS_STATUS_DEVICE_ERROR);
        return;
    }
    uint8_t* const data[] = {&data0_, &data1_};
    if (read) {
        device.Start(true);
        crc = Crc8(crc, address_);
        for (unsigned i = 0; i < bytes; ++i) {
            *data[i] = device.Send();
            crc = Crc8(crc, *data[i]);
            transaction.bytesRead.push_back(*data[i]);
        }
        // The data registers already hold the received bytes when this check fails.
        if (pec && device.SendPec(crc) != crc) {
            transaction.crcError = true;
            auxStatus_ |= AUX_STATUS_CRC_ERROR;
            device.Stop();
            Finish(SMBUS_STATUS_DEVICE_ERROR);
            return;
        }
    } else {
        for (unsigned i = 0; i < bytes; ++i) {
            transaction.bytesWritten.push_back(*data[i]);
            crc = Crc8(crc, *data[i]);
            if (!device.Receive(*data[i])) {
                device.Stop();
                Finish(SMBUS_STATUS_DEVICE_ERROR);
                return;
            }
        }
        if (pec && !device.Receive(crc)) {
            device.Stop();
            Finish(SMBUS_STATUS_DEVICE_ERROR);
            return;
        }
    }
    device.Stop();
    Finish(SMBUS_STATUS_INTERRUPT);
}

void SmbusHostController::StartI2cRead(SmbusDevice& device, SmbusTransaction& transaction) {
    device.Start(false);
    if (!device.Receive(transaction.command)) {
        // reading_ is still null here, so Finish does not stop the device a second time.
        device.Stop();
        Finish(SMBUS_STATUS_DEVICE_ERROR);
        return;
    }
    device.Start(true);
    reading_ = &device;
    ReadTargetByte(device, transaction);
}

void SmbusHostController::ReadTargetByte(SmbusDevice& device, SmbusTransaction& transaction) {
    // The count runs on over all I2C reads, not per transaction. With a limit of 3 the fourth
    // fetch leaves byte done clear and busy set, and the read waits until a kill.
    if (byteDoneLimit_ && bytesSignalled_ >= *byteDoneLimit_) {
        return;
    }
    ++bytesSignalled_;
    blockData_ = device.Send();
    transaction.bytesRead.push_back(blockData_);
    status_ |= SMBUS_STATUS_BYTE_DONE;
}

void SmbusHostController::ByteDoneCleared() {
    if (reading_ == nullptr) {
        return;
    }
    // Last byte is looked at when byte done is cleared, so it must be set before the final byte's
    // flag is cleared; otherwise one more byte is fetched.
    if ((control_ & SMBUS_CONTROL_LAST_BYTE) != 0) {
        Finish(SMBUS_STATUS_INTERRUPT);
        return;
    }
    ReadTargetByte(*reading_, transactions_.back());
}

void SmbusHostController::Finish(uint8_t status) {
    // Set only during an I2C read; byte and word data commands stop the device themselves.
    if (reading_ != nullptr) {
        reading_->Stop();
    }
    reading_ = nullptr;
    running_ = false;
    // Earlier result bits stay until they are written: 0x45 finished with interrupt becomes 0x46.
    status_ = static_cast<uint8_t>((status_ & ~SMBUS_STATUS_BUSY) | status);
}

} // namespace vboard
