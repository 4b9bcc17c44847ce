// Whether the PCH's integrated LAN exists: the PMC's LAN disable, the flexible-I/O lane the LAN
// owns and the SPI controller's descriptor view of the LAN region.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"
#include "policy/FlexibleIo.h"

// PWRM + 0x644, bit 0: the LAN controller is disabled.
inline constexpr uint32_t PWRM_LAN_DISABLE = 0x644;
inline constexpr BitField PWRM_LAN_DISABLED = Bit(0);
// SPI controller (31.5): its memory BAR0 (the base in bits 31-12), and its register 0x60, which
// reads 0x00007FFF when the flash holds no LAN region.
inline constexpr BitField SPI_BAR0_BASE{31, 12};
static_assert(SPI_BAR0_BASE.Mask() == 0xFFFFF000);
inline constexpr uint32_t SPI_LAN_REGION = 0x60;
inline constexpr uint32_t SPI_LAN_REGION_NONE = 0x00007FFF;

// The HSIO lane the LAN owns, 0 when none (`series` picks the lane table).
uint8_t GetLanLane(uint32_t series);
// The three tests in order, stopping at the first that finds the LAN absent.
bool LanPresent(uint32_t series);
