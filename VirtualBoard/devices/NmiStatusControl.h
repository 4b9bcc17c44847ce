// NMI status and control, I/O port 0x61: bits 3..0 (IOCHK# and SERR# NMI disables, speaker data,
// timer 2 gate) read back as written; the status bits 7..4 read 0, as nothing raises them here.
#pragma once

#include "bus/Device.h"

#include <cstdint>

namespace vboard {

inline constexpr uint16_t NMI_STATUS_CONTROL_PORT = 0x61;
inline constexpr uint8_t NMI_CONTROL_WRITABLE = 0x0F;

class NmiStatusControl : public IoDevice {
public:
    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    uint8_t Value() const { return value_; }

private:
    uint8_t value_ = 0;
};

} // namespace vboard
