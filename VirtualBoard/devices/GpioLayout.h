// Where the PCH's GPIO groups live: which community (sideband port id) holds each group and at
// which offsets its registers lie. The two PCH series lay their groups out differently. Mirrors
// the module's GPIO group table: the layout is written here again, not taken from the module, so
// that a wrong offset on the module's side lands on the wrong register here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vboard {

inline constexpr uint8_t GPIO_COMMUNITY_PORTS[] = {0xAF, 0xAE, 0xAD, 0xAC};
inline constexpr uint32_t GPIO_PADS_PER_OWNERSHIP_REGISTER = 8;
inline constexpr uint32_t GPIO_PAD_CONFIG_STRIDE = 8; // DW0 and DW1 of one pad

struct GpioGroupLayout {
    uint16_t groupId; // 0x100 + index on the full series, 0x200 + index on the compact one
    uint8_t portId;
    uint32_t padCount;
    uint32_t ownership; // 4 bits per pad, the low 2 the ownership code
    uint32_t hostOwnership;
    uint32_t interruptStatus; // then enable, GPE status and enable, SMI, NMI at 0x20 strides
    bool smiNmi;              // whether the group has SMI and NMI registers
    uint32_t configLock;
    uint32_t txLock;
    uint32_t padConfig;

    uint32_t InterruptEnable() const { return interruptStatus + 0x20; }
    uint32_t GpeStatus() const { return interruptStatus + 0x40; }
    uint32_t GpeEnable() const { return interruptStatus + 0x60; }
    uint32_t SmiStatus() const { return interruptStatus + 0x80; }
    uint32_t SmiEnable() const { return interruptStatus + 0xA0; }
    uint32_t NmiStatus() const { return interruptStatus + 0xC0; }
    uint32_t NmiEnable() const { return interruptStatus + 0xE0; }
    uint32_t Dw0(uint32_t pad) const { return padConfig + GPIO_PAD_CONFIG_STRIDE * pad; }
    uint32_t PadMask() const { return padCount >= 32 ? ~0u : (1u << padCount) - 1; }
};

// A pad id: the group id in bits 31:16, the pad within its group in bits 15:0.
constexpr uint32_t GpioPadId(uint16_t groupId, uint32_t pad) {
    return uint32_t{groupId} << 16 | pad;
}
constexpr uint16_t GpioPadGroupId(uint32_t padId) {
    return static_cast<uint16_t>(padId >> 16);
}
constexpr uint32_t GpioPadInGroup(uint32_t padId) {
    return padId & 0xFFFF;
}

// The compact series' layout for an LPC device id of that series, the full series' otherwise.
std::span<const GpioGroupLayout> GpioGroupLayouts(bool compactSeries);

// A pad of either series' layout: the group it belongs to, or nothing for a pad id that names no
// pad.
std::optional<GpioGroupLayout> FindGpioPadGroup(uint32_t padId);

} // namespace vboard
