// The interfaces by which register models attach to the bus. A model sees offsets within what it
// claims and never the trace or the clock; the bus accounts for every access.
#pragma once

#include <cstdint>

namespace vboard {

// The bits an access of `width` bits carries.
constexpr uint64_t AllOnes(unsigned width) {
    return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
}

class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual uint32_t IoRead(uint16_t port, unsigned width) = 0;
    virtual void IoWrite(uint16_t port, unsigned width, uint32_t value) = 0;
};

// Ports that each hold one byte: a wider access takes consecutive ports, low byte first, as the
// bus splits it; the model answers one port at a time.
class BytePortDevice : public IoDevice {
public:
    uint32_t IoRead(uint16_t port, unsigned width) final {
        uint32_t value = 0;
        for (unsigned byte = 0; byte < width / 8; ++byte) {
            value |= uint32_t{ReadPort(static_cast<uint16_t>(port + byte))} << (8 * byte);
        }
        return value;
    }
    void IoWrite(uint16_t port, unsigned width, uint32_t value) final {
        for (unsigned byte = 0; byte < width / 8; ++byte) {
            WritePort(static_cast<uint16_t>(port + byte),
                      static_cast<uint8_t>(value >> (8 * byte)));
        }
    }

protected:
    virtual uint8_t ReadPort(uint16_t port) = 0;
    virtual void WritePort(uint16_t port, uint8_t value) = 0;
};

// A memory-mapped register block; `offset` is relative to the base it was mapped at.
class MmioDevice {
public:
    virtual ~MmioDevice() = default;
    virtual uint64_t MmioRead(uint32_t offset, unsigned width) = 0;
    virtual void MmioWrite(uint32_t offset, unsigned width, uint64_t value) = 0;
};

// Model-specific registers with behaviour (a mailbox that answers a command); every other MSR is
// plain storage in the bus.
class MsrDevice {
public:
    virtual ~MsrDevice() = default;
    virtual uint64_t MsrRead(uint32_t index) = 0;
    virtual void MsrWrite(uint32_t index, uint64_t value) = 0;
};

} // namespace vboard
