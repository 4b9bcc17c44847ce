// A serial-I/O I2C host controller's registers (master, write transfers): control, target
// address, the data/command register feeding the transmit FIFO (bit 9: stop after this byte),
// the standard-speed clock counts, raw interrupt status with its clear-on-read registers, enable
// and enable status, status (activity, FIFO not full, FIFO empty) and the SDA hold time.
//
// Bytes go onto the wire as they are queued: the first byte of a transfer starts it with the
// target address, and a target that does not acknowledge the address or a byte aborts the
// transfer (raw interrupt bit 6) and flushes the FIFO, which then drops bytes until the abort is
// cleared. The controller takes bytes only while enabled; disabling it ends an open transfer.
//
// A read script (devices/ReadScript.h) can override what any register reads, by offset: a status
// that stays active or never has room, an enable status that lags or sticks, an abort that is
// not there or comes unasked.
#pragma once

#include "bus/Device.h"
#include "devices/ReadScript.h"
#include "devices/RegisterBlock.h"
#include "devices/SmbusBus.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vboard {

inline constexpr uint32_t I2C_MMIO_SIZE = 0x1000;

inline constexpr uint32_t I2C_CONTROL = 0x00;
inline constexpr uint32_t I2C_TARGET_ADDRESS = 0x04;
inline constexpr uint32_t I2C_DATA_COMMAND = 0x10;
inline constexpr uint32_t I2C_SS_CLOCK_HIGH = 0x14;
inline constexpr uint32_t I2C_SS_CLOCK_LOW = 0x18;
inline constexpr uint32_t I2C_RAW_INTERRUPT_STATUS = 0x2C;
inline constexpr uint32_t I2C_CLEAR_INTERRUPTS = 0x40;
inline constexpr uint32_t I2C_CLEAR_TX_ABORT = 0x54;
inline constexpr uint32_t I2C_ENABLE = 0x6C;
inline constexpr uint32_t I2C_STATUS = 0x70;
inline constexpr uint32_t I2C_SDA_HOLD = 0x7C;
inline constexpr uint32_t I2C_ENABLE_STATUS = 0x9C;

inline constexpr uint32_t I2C_CONTROL_POWER_ON = 0x7F;
inline constexpr uint32_t I2C_DATA_STOP = 1u << 9;
inline constexpr uint32_t I2C_INTERRUPT_TX_ABORT = 1u << 6;
inline constexpr uint32_t I2C_INTERRUPT_STOP_DETECTED = 1u << 9;
inline constexpr uint32_t I2C_STATUS_ACTIVITY = 1u << 0;
inline constexpr uint32_t I2C_STATUS_TX_NOT_FULL = 1u << 1;
inline constexpr uint32_t I2C_STATUS_TX_EMPTY = 1u << 2;

// One transfer as the wire saw it.
struct I2cTransaction {
    uint8_t address = 0;
    bool acknowledged = false; // the address and every byte were acknowledged
    bool stopped = false;      // ended by the stop bit of its last byte
    std::vector<uint8_t> bytes;
};

class I2cHostController : public MmioDevice {
public:
    explicit I2cHostController(SmbusBus& wire);

    uint64_t MmioRead(uint32_t offset, unsigned width) override;
    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;

    // A controller whose enable status (0x9C) stays set once it has been enabled, whatever is
    // written to the enable register afterwards.
    void SetDisableStuck(bool stuck) { disableStuck_ = stuck; }
    // Scripted answers of the registers, by offset from BAR0.
    void SetReadScript(ReadScript script) { script_ = std::move(script); }
    const ReadScript& readScript() const { return script_; }

    const std::vector<I2cTransaction>& Transactions() const { return transactions_; }
    bool Enabled() const { return enabled_; }

private:
    uint64_t ModelRead(uint32_t offset, unsigned width);
    void Queue(uint32_t dataCommand);
    void EndTransfer(bool byStopBit);
    uint32_t RawInterrupts() const;

    SmbusBus& wire_;
    RegisterBlock registers_{I2C_MMIO_SIZE};
    bool enabled_ = false;
    bool disableStuck_ = false;
    bool stuckEnabled_ = false; // enabled once while disableStuck_
    bool txAbort_ = false;
    bool stopDetected_ = false;
    std::optional<size_t> open_;    // the transfer in progress, in transactions_
    SmbusDevice* target_ = nullptr; // its target
    std::vector<I2cTransaction> transactions_;
    ReadScript script_;
};

} // namespace vboard
