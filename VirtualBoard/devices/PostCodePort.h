// The POST-code ports 0x80 (low byte) and 0x81 (high byte), decoded into 16-bit codes the way a
// two-digit-pair POST display latches them:
// - a 16-bit (or wider) write to 0x80 is one code, its low 16 bits;
// - a byte to 0x81 followed by a byte to 0x80 is one code, high << 8 | low;
// - a byte to 0x80 with no high byte pending is that byte.
// Reads return the bytes last written.
#pragma once

#include "bus/Device.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vboard {

inline constexpr uint16_t POST_CODE_PORT = 0x80;
inline constexpr uint16_t POST_CODE_PORT_COUNT = 2;

class PostCodePort : public IoDevice {
public:
    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    const std::vector<uint16_t>& Codes() const { return codes_; }

private:
    std::array<uint8_t, POST_CODE_PORT_COUNT> latched_{};
    std::optional<uint8_t> pendingHigh_;
    std::vector<uint16_t> codes_;
};

} // namespace vboard
