// I/O port 0x99: an LPC port no device decodes, which firmware reads for a delay of about a
// microsecond. It reads 0xFF and drops writes like any undecoded LPC port, but is claimed so
// that its reads show as the delay they are, and counted.
#pragma once

#include "bus/Device.h"

#include <cstdint>

namespace vboard {

inline constexpr uint16_t DELAY_PORT = 0x99;

class DelayPort : public IoDevice {
public:
    uint32_t IoRead(uint16_t port, unsigned width) override {
        static_cast<void>(port);
        ++reads_;
        return width == 32 ? 0xFFFFFFFF : (1u << width) - 1;
    }
    void IoWrite(uint16_t port, unsigned width, uint32_t value) override {
        static_cast<void>(port);
        static_cast<void>(width);
        static_cast<void>(value);
    }
    uint64_t Reads() const { return reads_; }

private:
    uint64_t reads_ = 0;
};

} // namespace vboard
