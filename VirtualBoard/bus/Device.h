// The interfaces by which register models attach to the bus. A model sees offsets within what it
// claims and never the trace or the clock; the bus accounts for every access.
#pragma once

#include <cstdint>

namespace vboard {

class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual uint32_t IoRead(uint16_t port, unsigned width) = 0;
    virtual void IoWrite(uint16_t port, unsigned width, uint32_t value) = 0;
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
