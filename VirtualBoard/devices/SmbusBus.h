// The board's SMBus: the devices behind the PCH's host controller, each at its 7-bit address.
// The host controller drives them byte by byte, as the wire does: a start (or repeated start)
// with the direction bit, bytes from the host that the device acknowledges or not, bytes the
// device sends, and a stop. An address nobody answers is simply not acknowledged.
#pragma once

#include "devices/SmbusBytes.h"

#include <cstdint>
#include <map>

namespace vboard {

inline constexpr uint8_t SMBUS_ADDRESS_LIMIT = 0x80; // 7-bit addresses

class SmbusDevice {
public:
    virtual ~SmbusDevice() = default;
    // A start or repeated start addressed to this device; `read` is the direction bit.
    virtual void Start(bool read) = 0;
    // A byte from the host; false when the device does not acknowledge it.
    virtual bool Receive(uint8_t byte) = 0;
    // The next byte the device puts on the bus for the host.
    virtual uint8_t Send() = 0;
    // The byte the device sends where the host expects its PEC, `messageCrc` being the CRC-8 of
    // the message so far. A device without packet error checking just sends its next byte.
    virtual uint8_t SendPec(uint8_t messageCrc) {
        static_cast<void>(messageCrc);
        return Send();
    }
    virtual void Stop() = 0;
};

class SmbusBus {
public:
    // Two devices at one address, or an address past 7 bits, is a board bug: std::logic_error.
    void Attach(uint8_t address, SmbusDevice& device);
    // Null when no device answers at `address`.
    SmbusDevice* At(uint8_t address) const;

private:
    std::map<uint8_t, SmbusDevice*> devices_;
};

// One transaction of the host controller, as the bus saw it.
struct SmbusTransaction {
    uint8_t address = 0;  // 7-bit target
    uint8_t protocol = 0; // the host control command field (bits 4:2): 6 = I2C read
    uint8_t command = 0;  // the command byte sent after the address: an EEPROM offset
    bool acknowledged = false;
    bool pec = false;        // with packet error checking
    bool crcError = false;   // the device's PEC byte was wrong
    bool hung = false;       // the transaction never ended
    SmbusBytes bytesRead;    // in the order the device sent them
    SmbusBytes bytesWritten; // data bytes after the command byte
};

} // namespace vboard
