// The PMC's power-management MMIO block (PWRM), decoded where PMC register 0x48 places it while
// PMC register 0x44 bit 8 enables it. Of its registers the board models the GPIO-to-GPE group
// mapping at 0x120 (bits 11:0 hold the GPIO group index behind each of GPE0 double words 0, 1
// and 2, one nibble each), the LAN disable at 0x644 (bit 0 set: the integrated LAN is off;
// fixed by the board's straps) and the DRAM reset control at 0x3C (bit 26: the level of the
// DIMMs' reset line, 1 released).
#pragma once

#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint32_t PWRM_SIZE = 0x10000;
inline constexpr uint32_t PWRM_DRAM_RESET_CONTROL = 0x3C;
inline constexpr uint32_t PWRM_DRAM_RESET_LEVEL = 1u << 26;
inline constexpr uint32_t PWRM_GPIO_GPE_MAP = 0x120;
inline constexpr uint32_t PWRM_LAN_DISABLE = 0x644;

// The group mapping: GPE0 double word n takes bits 4n+3..4n (n = 0..2).
inline constexpr uint32_t GPE_MAP_DWORDS = 3;
inline constexpr uint32_t GPE_MAP_GROUP_BITS = 4;
inline constexpr uint32_t GPE_MAP_GROUP_MASK = (1u << GPE_MAP_GROUP_BITS) - 1;
inline constexpr uint32_t GPE_MAP_MASK = (1u << (GPE_MAP_DWORDS * GPE_MAP_GROUP_BITS)) - 1;
static_assert(GPE_MAP_MASK == 0x00000FFF);

// The GPIO group index behind GPE0 double word `dword` in `map`.
constexpr uint32_t GpeMapGroup(uint32_t map, uint32_t dword) {
    return (map >> (dword * GPE_MAP_GROUP_BITS)) & GPE_MAP_GROUP_MASK;
}

class PwrmRegisters : public RegisterBlock {
public:
    PwrmRegisters() : RegisterBlock(PWRM_SIZE) {
        Define(PWRM_DRAM_RESET_CONTROL, 32, 0, PWRM_DRAM_RESET_LEVEL);
        Define(PWRM_GPIO_GPE_MAP, 32, 0, GPE_MAP_MASK);
        Define(PWRM_LAN_DISABLE, 32, 0);
    }
};

} // namespace vboard
