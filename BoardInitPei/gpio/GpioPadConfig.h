// How a board table row's PadConfig and PadConfigExt words encode a pad's register values.
//
// Each field is n bits wide: 0 leaves its target untouched, any other value F programs the
// target's n-1 bits with F >> 1. Host-software ownership and GPE enable are per-group registers
// and are taken from single bits instead (a mask bit and a value bit each).
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t PAD_CONFIG_PAD_MODE = 0x0000000F;
inline constexpr uint32_t PAD_CONFIG_HOST_OWNERSHIP_MASK = 1u << 4;
inline constexpr uint32_t PAD_CONFIG_HOST_OWNERSHIP_VALUE = 1u << 5;
inline constexpr uint32_t PAD_CONFIG_GPE_ENABLE_MASK = 1u << 13;
inline constexpr uint32_t PAD_CONFIG_GPE_ENABLE_VALUE = 1u << 16;
inline constexpr uint32_t PAD_CONFIG_EXT_CONFIG_LOCK = 1u << 1;
inline constexpr uint32_t PAD_CONFIG_EXT_OUTPUT_LOCK = 1u << 2;

inline constexpr uint32_t PAD_DW0_PAD_MODE = 0x00001C00;
inline constexpr uint32_t PAD_DW0_RESET_CONFIG = 0xC0000000;

struct GpioPadUpdate {
    uint32_t Dw0Mask;
    uint32_t Dw0Value;
    uint32_t Dw1Mask;
    uint32_t Dw1Value;
};

struct PadConfigField {
    uint8_t Shift;       // in PadConfig or PadConfigExt
    uint8_t Width;       // n
    bool Dw1;            // target register: DW1, else DW0
    uint8_t TargetShift; // lowest target bit
};

inline constexpr PadConfigField PAD_CONFIG_FIELDS[] = {
    {0, 4, false, 10},  // pad mode
    {6, 3, false, 8},   // RX/TX buffer disables (direction)
    {9, 2, false, 23},  // input inversion
    {11, 2, false, 0},  // output state
    {13, 5, false, 17}, // interrupt routing
    {18, 3, false, 25}, // interrupt trigger
    {21, 3, false, 30}, // pad reset configuration
    {25, 5, true, 10},  // termination
    {30, 2, true, 25},  // DW1 bit 25
};
inline constexpr PadConfigField PAD_CONFIG_EXT_FIELDS[] = {
    {3, 2, false, 28},
};

constexpr void ApplyPadConfigField(GpioPadUpdate& update, uint32_t word,
                                   const PadConfigField& field) {
    const uint32_t value = (word >> field.Shift) & ((1u << field.Width) - 1);
    if (value == 0) {
        return;
    }
    const uint32_t mask = ((1u << (field.Width - 1)) - 1) << field.TargetShift;
    const uint32_t bits = (value >> 1) << field.TargetShift;
    if (field.Dw1) {
        update.Dw1Mask |= mask;
        update.Dw1Value |= bits;
    } else {
        update.Dw0Mask |= mask;
        update.Dw0Value |= bits;
    }
}

constexpr GpioPadUpdate DecodePadConfig(uint32_t padConfig, uint32_t padConfigExt) {
    GpioPadUpdate update{};
    for (const PadConfigField& field : PAD_CONFIG_FIELDS) {
        ApplyPadConfigField(update, padConfig, field);
    }
    for (const PadConfigField& field : PAD_CONFIG_EXT_FIELDS) {
        ApplyPadConfigField(update, padConfigExt, field);
    }
    return update;
}
