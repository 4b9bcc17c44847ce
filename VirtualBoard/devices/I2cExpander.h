// A 24-pin I2C I/O expander with three 8-bit ports per bank: input (0x00..0x02, read-only),
// output (0x04..0x06), polarity inversion (0x08..0x0A) and configuration (0x0C..0x0E, 1 = input).
// The first byte of a write is the command: the register in bits 6:0 and, in bit 7,
// auto-increment, which steps through the bank's three registers and wraps to its first;
// without it every byte goes to the same register.
#pragma once

#include "devices/SmbusBus.h"

#include <array>
#include <cstdint>

namespace vboard {

inline constexpr uint8_t EXPANDER_INPUT_PORT_0 = 0x00;
inline constexpr uint8_t EXPANDER_OUTPUT_PORT_0 = 0x04;
inline constexpr uint8_t EXPANDER_POLARITY_PORT_0 = 0x08;
inline constexpr uint8_t EXPANDER_CONFIGURATION_PORT_0 = 0x0C;
inline constexpr uint8_t EXPANDER_AUTO_INCREMENT = 0x80;

class I2cExpander : public SmbusDevice {
public:
    void Start(bool read) override { commandNext_ = !read; }
    bool Receive(uint8_t byte) override;
    uint8_t Send() override;
    void Stop() override { commandNext_ = false; }

    // The three ports of a bank as one 24-bit word, port 0 in bits 7:0.
    uint32_t Output() const { return Bank(EXPANDER_OUTPUT_PORT_0); }
    uint32_t Polarity() const { return Bank(EXPANDER_POLARITY_PORT_0); }
    uint32_t Configuration() const { return Bank(EXPANDER_CONFIGURATION_PORT_0); }
    // Each pin's level: the output latch where it is an output, pulled up where an input.
    uint32_t PinLevels() const;

private:
    uint32_t Bank(uint8_t first) const;
    uint8_t Register(uint8_t index) const;
    void Advance();

    // Output ports power on high, polarity plain, every pin an input.
    std::array<uint8_t, 16> registers_{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,
                                       0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    uint8_t pointer_ = 0;
    bool autoIncrement_ = false;
    bool commandNext_ = false;
};

} // namespace vboard
