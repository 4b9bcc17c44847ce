/*
 * Models a GPIO expander as banks of three port registers reached through a pointer. Receive takes
 * a command byte that sets the pointer, then data bytes; Send reads through the same pointer, and
 * Advance moves it after each data byte.
 */
#include "devices/I2cExpander.h"

namespace vboard {

namespace {

constexpr uint8_t BANK_SIZE = 4; // three ports and an unused address
constexpr uint8_t PORTS_PER_BANK = 3;
constexpr uint8_t REGISTER_MASK = 0x0F;

bool IsPort(uint8_t index) {
    return index % BANK_SIZE < PORTS_PER_BANK;
}

} // namespace

uint32_t I2cExpander::Bank(uint8_t first) const {
    return uint32_t{registers_[first]} | uint32_t{registers_[first + 1]} << 8 |
           uint32_t{registers_[first + 2]} << 16;
}

uint32_t I2cExpander::PinLevels() const {
    const uint32_t inputs = Configuration();
    // Output pins follow the output register; input pins read high.
    return (Output() & ~inputs & 0xFFFFFF) | inputs;
}

uint8_t I2cExpander::Register(uint8_t index) const {
    if (index < BANK_SIZE) {
        const uint32_t levels = PinLevels() ^ Polarity();
        return static_cast<uint8_t>(levels >> (8 * index));
    }
    return registers_[index];
}

void I2cExpander::Advance() {
    if (!autoIncrement_) {
        return;
    }
    const uint8_t bank = pointer_ - pointer_ % BANK_SIZE;
    // Wraps inside the bank: 4, 5, 6, then 4 again, skipping the unused address 7.
    pointer_ = static_cast<uint8_t>(bank + (pointer_ % BANK_SIZE + 1) % PORTS_PER_BANK);
}

bool I2cExpander::Receive(uint8_t byte) {
    if (commandNext_) {
        pointer_ = byte & REGISTER_MASK;
        autoIncrement_ = (byte & EXPANDER_AUTO_INCREMENT) != 0;
        commandNext_ = false;
        return true;
    }
    // Writes to the input bank or an unused address are dropped, yet the pointer still advances.
    if (pointer_ >= BANK_SIZE && IsPort(pointer_)) {
        registers_[pointer_] = byte;
    }
    Advance();
    return true;
}

uint8_t I2cExpander::Send() {
    const uint8_t value = IsPort(pointer_) ? Register(pointer_) : 0xFF;
    Advance();
    return value;
}

} // namespace vboard
