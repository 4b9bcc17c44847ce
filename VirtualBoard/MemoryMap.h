// Guest RAM of the virtual board. The image backend maps each region at its base; the host
// backend puts it wherever the host allocator does, so the board always uses the address
// MapRam returned.
#pragma once

#include <cstdint>
#include <string_view>

namespace vboard {

// Cache-as-RAM: the module's stack on the image backend (the host build runs on the host stack).
// The image backend recognises the region by its name.
inline constexpr std::string_view CAR_STACK_REGION = "cache-as-ram";
inline constexpr uint32_t CAR_STACK_BASE = 0xFEF00000;
inline constexpr uint32_t CAR_STACK_SIZE = 0x00040000;

// The foundation's own tables: services table, IDT, descriptors and interfaces of the board's PPIs.
inline constexpr uint32_t BOARD_TABLES_BASE = 0x00700000;
inline constexpr uint32_t BOARD_TABLES_SIZE = 0x00010000;

// PEI memory: the HOB list grows up from the bottom, the PEI pool takes the top.
inline constexpr uint32_t PEI_MEMORY_BASE = 0x00800000;
inline constexpr uint32_t PEI_MEMORY_SIZE = 0x00100000;
inline constexpr uint32_t HOB_LIST_CAPACITY = 0x00040000;

// The board's firmware volumes lie in flash just below this address, below the module's copies;
// the image backend leaves the page above it unmapped.
inline constexpr std::string_view FIRMWARE_VOLUMES_REGION = "firmware volumes";
inline constexpr uint32_t FIRMWARE_VOLUMES_TOP = 0xFFC00000;

// What the foundation leaves in memory it hands out (pool, HOB bodies): a missing zero-fill
// shows as this byte rather than as lucky zeros.
inline constexpr uint8_t UNINITIALISED_FILL = 0xAF;

} // namespace vboard
