// The contents of a memory module's SPD EEPROM: 512 bytes, byte 2 the DRAM type (JEDEC SPD:
// 0x0B DDR3, 0x0C DDR4, 0x0F LPDDR3, 0x10 LPDDR4). The plausible images hold the base
// configuration of a common module of each type with its CRC, and for DDR3 and DDR4 an
// extreme-memory-profile header (DDR3 at byte 176, revision 0x13; DDR4 at byte 384, revision
// 0x20); every byte the image does not give is erased (0xFF).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vboard {

inline constexpr size_t SPD_EEPROM_SIZE = 512;
inline constexpr size_t SPD_PAGE_SIZE = 256;
inline constexpr uint8_t SPD_DRAM_TYPE_OFFSET = 2;

enum class DramType : uint8_t { Ddr3 = 0x0B, Ddr4 = 0x0C, Lpddr3 = 0x0F, Lpddr4 = 0x10 };

using SpdImage = std::array<uint8_t, SPD_EEPROM_SIZE>;

// "ddr4", "ddr3", "lpddr3", "lpddr4"; none for any other name.
std::optional<DramType> DramTypeFromName(std::string_view name);
SpdImage PlausibleSpdImage(DramType type);
// `bytes` from offset 0, erased after them; std::invalid_argument past 512 bytes.
SpdImage RawSpdImage(std::span<const uint8_t> bytes);

} // namespace vboard
