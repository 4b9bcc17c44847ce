// How a board table row's PadConfig and PadConfigExt words encode a pad's register values.
//
// Each field is n bits wide: 0 leaves its target untouched, any other value F programs the
// target's n-1 bits with F >> 1. Host-software ownership and GPE enable are per-group registers
// and are taken from single bits instead (a mask bit and a value bit each).
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

inline constexpr uint32_t PAD_CONFIG_PAD_MODE = BitField{3, 0}.Mask();
inline constexpr uint32_t PAD_CONFIG_HOST_OWNERSHIP_MASK = 1u << 4;
inline constexpr uint32_t PAD_CONFIG_HOST_OWNERSHIP_VALUE = 1u << 5;
inline constexpr uint32_t PAD_CONFIG_GPE_ENABLE_MASK = 1u << 13;
inline constexpr uint32_t PAD_CONFIG_GPE_ENABLE_VALUE = 1u << 16;
inline constexpr uint32_t PAD_CONFIG_EXT_CONFIG_LOCK = 1u << 1;
inline constexpr uint32_t PAD_CONFIG_EXT_OUTPUT_LOCK = 1u << 2;

// A pad's configuration registers: DW0 ...
inline constexpr BitField PAD_DW0_TX_STATE = Bit(0);
inline constexpr BitField PAD_DW0_BUFFER_DISABLES{9, 8}; // bit 9 RX disable, bit 8 TX disable
inline constexpr BitField PAD_DW0_PAD_MODE_FIELD{12, 10};
inline constexpr BitField PAD_DW0_INTERRUPT_ROUTING{20, 17}; // IOxAPIC, SCI, SMI, NMI
inline constexpr BitField PAD_DW0_RX_INVERT = Bit(23);
inline constexpr BitField PAD_DW0_RX_EVENT{26, 25};
inline constexpr BitField PAD_DW0_RX_RAW_OVERRIDE = Bit(28);
inline constexpr BitField PAD_DW0_RESET_CONFIG_FIELD{31, 30};
// ... and DW1.
inline constexpr BitField PAD_DW1_TERMINATION{13, 10};
inline constexpr BitField PAD_DW1_VOLTAGE_TOLERANCE = Bit(25);

inline constexpr uint32_t PAD_DW0_PAD_MODE = PAD_DW0_PAD_MODE_FIELD.Mask();
inline constexpr uint32_t PAD_DW0_RESET_CONFIG = PAD_DW0_RESET_CONFIG_FIELD.Mask();
static_assert(PAD_DW0_PAD_MODE == 0x00001C00 && PAD_DW0_RESET_CONFIG == 0xC0000000);

struct GpioPadUpdate {
    uint32_t Dw0Mask;
    uint32_t Dw0Value;
    uint32_t Dw1Mask;
    uint32_t Dw1Value;
};

// A field of n bits in PadConfig or PadConfigExt and the n-1 bits of DW0 or DW1 it programs.
struct PadConfigField {
    BitField Source;
    bool Dw1; // target register: DW1, else DW0
    BitField Target;
};

inline constexpr PadConfigField PAD_CONFIG_FIELDS[] = {
    {{3, 0}, false, PAD_DW0_PAD_MODE_FIELD},
    {{8, 6}, false, PAD_DW0_BUFFER_DISABLES}, // direction
    {{10, 9}, false, PAD_DW0_RX_INVERT},
    {{12, 11}, false, PAD_DW0_TX_STATE},
    {{17, 13}, false, PAD_DW0_INTERRUPT_ROUTING},
    {{20, 18}, false, PAD_DW0_RX_EVENT}, // interrupt trigger
    {{23, 21}, false, PAD_DW0_RESET_CONFIG_FIELD},
    {{29, 25}, true, PAD_DW1_TERMINATION},
    {{31, 30}, true, PAD_DW1_VOLTAGE_TOLERANCE},
};
inline constexpr PadConfigField PAD_CONFIG_EXT_FIELDS[] = {
    {{4, 3}, false, PAD_DW0_RX_RAW_OVERRIDE},
};

consteval bool FieldsFit(const PadConfigField* fields, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (fields[i].Source.Width() != fields[i].Target.Width() + 1) {
            return false;
        }
    }
    return true;
}
static_assert(FieldsFit(PAD_CONFIG_FIELDS, sizeof(PAD_CONFIG_FIELDS) / sizeof(PadConfigField)) &&
              FieldsFit(PAD_CONFIG_EXT_FIELDS,
                        sizeof(PAD_CONFIG_EXT_FIELDS) / sizeof(PadConfigField)));

constexpr void ApplyPadConfigField(GpioPadUpdate& update, uint32_t word,
                                   const PadConfigField& field) {
    const uint32_t value = field.Source.Get(word);
    if (value == 0) {
        return;
    }
    const auto mask = static_cast<uint32_t>(field.Target.Mask());
    const auto bits = static_cast<uint32_t>(field.Target.Value(value >> 1));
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

// How to read a row: the most common one of the board tables, 0x02A022F1. Pad mode field 1: mode
// 0, a GPIO; direction 3: the TX buffer disabled, RX on (an input); inversion 1: none; interrupt
// routing 1: none; reset configuration 5: 2; termination 1: none; host-software ownership mask and
// value set: asked for; GPE enable mask (bit 13) set with its value (bit 16) clear: GPE off.
inline constexpr GpioPadUpdate PAD_INPUT_ROW_UPDATE = DecodePadConfig(0x02A022F1, 0);
static_assert(PAD_INPUT_ROW_UPDATE.Dw0Mask == 0xC09E1F00 &&
              PAD_INPUT_ROW_UPDATE.Dw0Value == 0x80000100 &&
              PAD_INPUT_ROW_UPDATE.Dw1Mask == 0x00003C00 && PAD_INPUT_ROW_UPDATE.Dw1Value == 0);
