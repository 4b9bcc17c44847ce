/*
 * Turns register accesses into write transfers on the serial bus and keeps a record of each one. A
 * data/command write goes to Queue, which opens a transfer when none is in progress, hands the
 * byte to the target and closes the transfer through EndTransfer. Between calls, open_ and target_
 * are either both set or both empty, and EndTransfer relies on that. Reads are computed by
 * ModelRead and may then be replaced by the read script.
 */
#include "devices/I2cHostController.h"

namespace vboard {

namespace {

constexpr uint32_t ADDRESS_7BIT_MASK = 0x7F;
constexpr uint32_t ENABLE_BIT = 1u << 0;

} // namespace

I2cHostController::I2cHostController(SmbusBus& wire) : wire_(wire) {
    registers_.Define(I2C_CONTROL, 32, I2C_CONTROL_POWER_ON, 0x000007FF);
    registers_.Define(I2C_TARGET_ADDRESS, 32, 0x055, 0x00000FFF);
    registers_.Define(I2C_SS_CLOCK_HIGH, 32, 0x1F4, 0x0000FFFF);
    registers_.Define(I2C_SS_CLOCK_LOW, 32, 0x24C, 0x0000FFFF);
    registers_.Define(I2C_SDA_HOLD, 32, 0x00000001, 0x00FFFFFF);
}

uint32_t I2cHostController::RawInterrupts() const {
    return (txAbort_ ? I2C_INTERRUPT_TX_ABORT : 0) |
           (stopDetected_ ? I2C_INTERRUPT_STOP_DETECTED : 0);
}

uint64_t I2cHostController::MmioRead(uint32_t offset, unsigned width) {
    const uint64_t value = ModelRead(offset, width);
    // ModelRead has already run here, so a clear-on-read register clears its flags even when the
    // script supplies the answer.
    return script_.Empty() ? value : script_.Answer(offset, value) & AllOnes(width);
}

uint64_t I2cHostController::ModelRead(uint32_t offset, unsigned width) {
    uint32_t value = 0;
    switch (offset) {
    case I2C_RAW_INTERRUPT_STATUS:
        value = RawInterrupts();
        break;
    case I2C_CLEAR_INTERRUPTS:
        // The answer is taken before the flags are cleared; the other order would always read 0.
        value = RawInterrupts() != 0 ? 1 : 0;
        txAbort_ = false;
        stopDetected_ = false;
        break;
    case I2C_CLEAR_TX_ABORT:
        value = txAbort_ ? 1 : 0;
        txAbort_ = false;
        break;
    case I2C_ENABLE:
        value = enabled_ ? ENABLE_BIT : 0;
        break;
    case I2C_ENABLE_STATUS:
        value = enabled_ || stuckEnabled_ ? ENABLE_BIT : 0;
        break;
    case I2C_STATUS:
        // Bytes leave the FIFO as they are queued, so it is never full and always drains.
        value = I2C_STATUS_TX_NOT_FULL | I2C_STATUS_TX_EMPTY | (open_ ? I2C_STATUS_ACTIVITY : 0);
        break;
    case I2C_DATA_COMMAND:
        break;
    default:
        return registers_.Get(offset, width);
    }
    return value;
}

void I2cHostController::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    switch (offset) {
    case I2C_ENABLE:
        enabled_ = (value & ENABLE_BIT) != 0;
        // Nothing resets this latch: once set, the enable status reads 1 whatever is written
        // later.
        stuckEnabled_ = stuckEnabled_ || (enabled_ && disableStuck_);
        // EndTransfer dereferences target_ and open_, so a disable with no open transfer must not
        // reach it.
        if (!enabled_ && open_) {
            EndTransfer(false);
        }
        return;
    case I2C_DATA_COMMAND:
        Queue(static_cast<uint32_t>(value));
        return;
    default:
        registers_.MmioWrite(offset, width, value);
    }
}

void I2cHostController::Queue(uint32_t dataCommand) {
    if (!enabled_ || txAbort_) {
        return;
    }
    if (!open_) {
        const auto address =
            static_cast<uint8_t>(registers_.Get(I2C_TARGET_ADDRESS, 32) & ADDRESS_7BIT_MASK);
        // The record starts out acknowledged and is corrected on refusal. It stays in the list
        // even if no device answers, then with no bytes.
        transactions_.push_back({address, true, false, {}});
        open_ = transactions_.size() - 1;
        target_ = wire_.At(address);
        if (target_ == nullptr) {
            transactions_.back().acknowledged = false;
            txAbort_ = true;
            // With no target there is nothing to stop, so the transfer is dropped without
            // EndTransfer and no stop is raised.
            open_.reset();
            return;
        }
        target_->Start(false);
    }
    I2cTransaction& transfer = transactions_[*open_];
    const auto byte = static_cast<uint8_t>(dataCommand);
    // Recorded before the target answers, so a refused byte is the last one in the record.
    transfer.bytes.push_back(byte);
    if (!target_->Receive(byte)) {
        transfer.acknowledged = false;
        txAbort_ = true;
        EndTransfer(false);
        return;
    }
    // For example, 0x255 sends byte 0x55 and, as bit 9 is set, ends the transfer.
    if ((dataCommand & I2C_DATA_STOP) != 0) {
        EndTransfer(true);
    }
}

// The controller puts a stop on the wire after the byte that asked for one, after a byte the
// target refused, and when it is disabled with the transfer open.
void I2cHostController::EndTransfer(bool byStopBit) {
    target_->Stop();
    transactions_[*open_].stopped = byStopBit;
    stopDetected_ = true;
    open_.reset();
    target_ = nullptr;
}

} // namespace vboard
