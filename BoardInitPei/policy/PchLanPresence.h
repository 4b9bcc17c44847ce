// Whether the PCH's integrated LAN exists: the PMC's LAN disable, the flexible-I/O lane the LAN
// owns and the SPI controller's descriptor view of the LAN region.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

// PWRM + 0x644, bit 0: the LAN controller is disabled.
inline constexpr uint32_t PWRM_LAN_DISABLE = 0x644;
inline constexpr BitField PWRM_LAN_DISABLED = Bit(0);
// Port 0xCF offset 0x200: bit 31 says a lane is assigned to the LAN, bits 28-30 select which.
inline constexpr uint8_t PCR_PORT_FLEXIBLE_IO = 0xCF;
inline constexpr uint16_t FLEXIBLE_IO_LAN_STRAP = 0x200;
inline constexpr BitField LAN_STRAP_ASSIGNED = Bit(31);
inline constexpr BitField LAN_STRAP_SELECTOR{30, 28};
// SPI controller (31.5): BAR 0x10 with bits 0-11 cleared, and its register 0x60, which reads
// 0x00007FFF when the flash holds no LAN region.
inline constexpr uint32_t SPI_REG_BAR0 = 0x10;
inline constexpr uint32_t SPI_BAR0_ADDRESS_MASK = 0xFFFFF000;
inline constexpr uint32_t SPI_LAN_REGION = 0x60;
inline constexpr uint32_t SPI_LAN_REGION_NONE = 0x00007FFF;

// The HSIO lane the LAN owns, 0 when none (`series` picks the lane table).
uint8_t GetLanLane(uint32_t series);
// The three tests in order, stopping at the first that finds the LAN absent.
bool LanPresent(uint32_t series);
