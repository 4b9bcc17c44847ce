// The PCH SMBus host controller's I/O registers (32 ports at the base programmed in device 31
// function 4), driving the devices of the board's SMBus.
//
// Host status (offset 0): bit 0 busy (read-only), 1 interrupt (done), 2 device error, 3 bus
// error, 4 failed, 5 SMBus alert, 6 in use, 7 byte done; a written 1 clears bits 1 to 7.
// Host control (2): bit 1 kill, bits 4:2 the command, bit 5 last byte, bit 6 start (reads 0).
// Commands modelled: byte data and word data (read or write by the address's bit 0) and I2C read.
// The I2C read sends the address with the write bit and host data 1 as the offset, then
// reads with a repeated start, one byte at a time: each byte lands in the block data register
// with byte done set; clearing byte done fetches the next byte, unless last byte is set, which
// ends the read (not acknowledged, stop) and reports interrupt. An address nobody acknowledges,
// or a refused command byte, ends the transaction with device error.
//
// Devices answer at once, so a transaction completes within the access that starts or advances
// it. Starts are ignored while the host enable (configuration 0x40 bit 0) is off or a
// transaction runs. A stuck controller reads busy forever and starts nothing.
//
// Packet error checking (host control bit 7, with automatic CRC: auxiliary control bit 0) on
// byte and word data: the controller appends the CRC-8 of the message to a write and checks the
// device's PEC byte after a read; a wrong one sets device error and the auxiliary status's CRC
// error (bit 0, write 1 to clear). The in-use bit (6) is set only by another agent holding the
// controller (SetInUse); a written 1 clears it. Block commands, and PEC without automatic CRC or
// on the I2C read, are not modelled: a command that needs them aborts the boot instead of giving
// a made-up answer.
//
// A read script (devices/ReadScript.h) can override what any port reads, for faults the model
// has no state for: status sequences, stuck and flapping bits, errors, early or late completion,
// wrong data bytes.
#pragma once

#include "bus/Device.h"
#include "devices/ReadScript.h"
#include "devices/SmbusBus.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vboard {

inline constexpr uint16_t SMBUS_IO_SIZE = 0x20;

inline constexpr uint16_t SMBUS_HOST_STATUS = 0x00;
inline constexpr uint16_t SMBUS_HOST_CONTROL = 0x02;
inline constexpr uint16_t SMBUS_HOST_COMMAND = 0x03;
inline constexpr uint16_t SMBUS_TRANSMIT_ADDRESS = 0x04;
inline constexpr uint16_t SMBUS_HOST_DATA0 = 0x05;
inline constexpr uint16_t SMBUS_HOST_DATA1 = 0x06;
inline constexpr uint16_t SMBUS_BLOCK_DATA = 0x07;
inline constexpr uint16_t SMBUS_AUX_STATUS = 0x0C;
inline constexpr uint16_t SMBUS_AUX_CONTROL = 0x0D;

inline constexpr uint8_t SMBUS_STATUS_BUSY = 1u << 0;
inline constexpr uint8_t SMBUS_STATUS_INTERRUPT = 1u << 1;
inline constexpr uint8_t SMBUS_STATUS_DEVICE_ERROR = 1u << 2;
inline constexpr uint8_t SMBUS_STATUS_BUS_ERROR = 1u << 3;
inline constexpr uint8_t SMBUS_STATUS_FAILED = 1u << 4;
inline constexpr uint8_t SMBUS_STATUS_IN_USE = 1u << 6;
inline constexpr uint8_t SMBUS_STATUS_BYTE_DONE = 1u << 7;
inline constexpr uint8_t SMBUS_STATUS_WRITE_ONE_TO_CLEAR = 0xFE;

inline constexpr uint8_t SMBUS_CONTROL_KILL = 1u << 1;
inline constexpr uint8_t SMBUS_CONTROL_COMMAND_SHIFT = 2;
inline constexpr uint8_t SMBUS_CONTROL_COMMAND_MASK = 0x7u << SMBUS_CONTROL_COMMAND_SHIFT;
inline constexpr uint8_t SMBUS_CONTROL_LAST_BYTE = 1u << 5;
inline constexpr uint8_t SMBUS_CONTROL_START = 1u << 6;
inline constexpr uint8_t SMBUS_CONTROL_PEC = 1u << 7;

inline constexpr uint8_t SMBUS_COMMAND_BYTE_DATA = 2;
inline constexpr uint8_t SMBUS_COMMAND_WORD_DATA = 3;
inline constexpr uint8_t SMBUS_COMMAND_I2C_READ = 6;

class SmbusHostController : public BytePortDevice {
public:
    explicit SmbusHostController(SmbusBus& bus) : bus_(bus) {}

    // Configuration register 0x40 bit 0, kept by device 31 function 4.
    void SetHostEnabled(bool enabled) { hostEnabled_ = enabled; }
    // The controller never becomes idle: busy reads 1 and no transaction starts.
    void SetStuckBusy(bool stuck) { stuckBusy_ = stuck; }
    // After `bytes` received bytes no byte-done comes any more and the transaction never ends.
    void SetByteDoneLimit(std::optional<uint32_t> bytes) { byteDoneLimit_ = bytes; }
    // A byte- or word-data transaction, once started, never ends: its target holds the clock low
    // for good and the controller stays busy.
    void SetDataTransactionsHang(bool hang) { dataTransactionsHang_ = hang; }
    // Another agent holds the controller: host status bit 6 reads 1 until a 1 is written to it.
    void SetInUse() { status_ |= SMBUS_STATUS_IN_USE; }
    // Scripted answers of the ports, by offset from the I/O base.
    void SetReadScript(ReadScript script) { script_ = std::move(script); }
    const ReadScript& readScript() const { return script_; }

    // Whether a transaction is under way: started, and neither finished nor killed.
    bool Running() const { return running_; }
    // Every transaction that went out on the bus, in order.
    const std::vector<SmbusTransaction>& Transactions() const { return transactions_; }
    // Host status reads answered while stuck.
    uint64_t StuckBusyReads() const { return stuckBusyReads_; }

private:
    uint8_t ReadPort(uint16_t offset) override;
    uint8_t ModelPort(uint16_t offset);
    void WritePort(uint16_t offset, uint8_t value) override;
    void Start();
    void RunByteOrWordData(SmbusDevice& device, SmbusTransaction& transaction, unsigned bytes,
                           bool pec);
    void StartI2cRead(SmbusDevice& device, SmbusTransaction& transaction);
    void ByteDoneCleared();
    // Puts the received byte in block data and signals byte done, unless the bus has hung.
    void ReadTargetByte(SmbusDevice& device, SmbusTransaction& transaction);
    void Finish(uint8_t status);

    SmbusBus& bus_;
    bool hostEnabled_ = false;
    bool stuckBusy_ = false;
    bool dataTransactionsHang_ = false;
    std::optional<uint32_t> byteDoneLimit_;
    uint32_t bytesSignalled_ = 0;
    bool running_ = false;           // a transaction holds the bus
    SmbusDevice* reading_ = nullptr; // the device of an I2C read in progress
    uint8_t status_ = 0;
    uint8_t control_ = 0;
    uint8_t command_ = 0;
    uint8_t address_ = 0;
    uint8_t data0_ = 0;
    uint8_t data1_ = 0;
    uint8_t blockData_ = 0;
    uint8_t auxStatus_ = 0;
    uint8_t auxControl_ = 0;
    std::vector<SmbusTransaction> transactions_;
    uint64_t stuckBusyReads_ = 0;
    ReadScript script_;
};

} // namespace vboard
