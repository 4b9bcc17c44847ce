// The PCH reset-control register at I/O port 0xCF9. A write with the reset-CPU bit (2) set resets
// the platform, which ends the boot: the write throws ResetRequested. Other writes only select
// the kind of the next reset (bit 1 hard reset, bit 3 full reset) and are kept.
#pragma once

#include "bus/Device.h"

#include <cstdint>

namespace vboard {

inline constexpr uint16_t RESET_CONTROL_PORT = 0xCF9;
inline constexpr uint8_t RESET_CONTROL_RESET_CPU = 1u << 2;

class ResetControl : public IoDevice {
public:
    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    uint8_t Value() const { return value_; }

private:
    uint8_t value_ = 0;
};

} // namespace vboard
