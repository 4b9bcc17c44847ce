// The I2C GPIO expanders of the boards that have them: two 24-pin expanders at 0x22 and 0x23 on
// serial-I/O I2C controller 4.
#pragma once

#include "core/BitField.h"
#include "identification/PlatformInfo.h"

inline constexpr uint32_t EXPANDER_I2C_CONTROLLER = 4;
inline constexpr uint8_t EXPANDER_FIRST_ADDRESS = 0x22;
inline constexpr uint32_t EXPANDER_COUNT = 2;

// A pin table entry: bit 0 the expander, bits 5:1 the pin, bit 6 its configuration (1 = input),
// bit 7 its output level, bit 8 its polarity inversion.
inline constexpr uint32_t EXPANDER_PIN_EXPANDER = 1u << 0;
inline constexpr BitField EXPANDER_PIN_NUMBER{5, 1};
inline constexpr uint32_t EXPANDER_PIN_INPUT = 1u << 6;
inline constexpr uint32_t EXPANDER_PIN_OUTPUT_HIGH = 1u << 7;
inline constexpr uint32_t EXPANDER_PIN_INVERTED = 1u << 8;

// One expander's three port words; the low 24 bits are its pins.
inline constexpr uint32_t EXPANDER_ALL_PINS = BitField{23, 0}.Mask();
struct ExpanderWords {
    uint32_t Configuration;
    uint32_t Output;
    uint32_t Polarity;
};

// Folds a pin table into both expanders' words, starting from all inputs, output low, no
// inversion; a later entry for a pin wins.
constexpr void FoldExpanderPins(const uint32_t* table, uint16_t count,
                                ExpanderWords (&words)[EXPANDER_COUNT]) {
    for (ExpanderWords& expander : words) {
        expander = {EXPANDER_ALL_PINS, 0, 0};
    }
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t entry = table[i];
        ExpanderWords& expander = words[entry & EXPANDER_PIN_EXPANDER];
        const uint32_t bit = 1u << EXPANDER_PIN_NUMBER.Get(entry);
        const auto assign = [&](uint32_t& word, uint32_t flag) {
            word = (entry & flag) != 0 ? word | bit : word & ~bit;
        };
        assign(expander.Configuration, EXPANDER_PIN_INPUT);
        assign(expander.Output, EXPANDER_PIN_OUTPUT_HIGH);
        assign(expander.Polarity, EXPANDER_PIN_INVERTED);
    }
}

// Picks the pin table by BoardId; boards without expanders get no I2C traffic. Returns the
// status of the last I2C transaction (success when there was none).
[[nodiscard]] StatusCode ConfigureBoardExpander(const PlatformInfo* record);
// Folds the table and writes expander 0, then expander 1; the status of the last transaction.
[[nodiscard]] StatusCode ConfigureExpanderPins(const uint32_t* table, uint16_t count);
// Output, polarity, then configuration, as three four-byte writes; the status of the last.
[[nodiscard]] StatusCode WriteExpanderRegisters(uint32_t expander, uint32_t configuration,
                                                uint32_t output, uint32_t polarity);
