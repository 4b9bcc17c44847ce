// The POST-code ports 0x80 (low byte) and 0x81 (high byte), decoded into 16-bit codes the way a
// two-digit-pair POST display latches them:
// - a 16-bit (or wider) write to 0x80 is one code, its low 16 bits;
// - a byte to 0x81 followed by a byte to 0x80 is one code, high << 8 | low;
// - a byte to 0x80 with no high byte pending is that byte.
// Reads return the bytes last written.
#pragma once

#include "bus/Clock.h"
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
    explicit PostCodePort(const Clock& clock) : clock_(clock) {}

    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    const std::vector<uint16_t>& Codes() const { return codes_; }
    // When each code was latched, on the virtual clock.
    const std::vector<uint64_t>& TimesNs() const { return timesNs_; }

private:
    void Latch(uint16_t code);

    const Clock& clock_;
    std::array<uint8_t, POST_CODE_PORT_COUNT> latched_{};
    std::optional<uint8_t> pendingHigh_;
    std::vector<uint16_t> codes_;
    std::vector<uint64_t> timesNs_;
};

} // namespace vboard
