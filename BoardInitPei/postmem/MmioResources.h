// The platform's fixed memory-mapped I/O ranges, which later phases must leave unused: each gets
// a resource descriptor and a memory allocation HOB once permanent memory exists.
#pragma once

#include "memory/ConfigBlocks.h"
#include "pi/PiTypes.h"

struct MmioRange {
    uint64_t Base;
    uint64_t Length;
};

inline constexpr uint32_t MMIO_RESOURCE_COUNT = 7;
inline constexpr MmioRange MMIO_RESOURCE_TABLE[MMIO_RESOURCE_COUNT] = {
    {0xE0000000, 0x10000000}, // PCI Express configuration window
    {0xFEC00000, 0x1000},     // I/O APIC
    {0xFEE00000, 0x1000},     // local APIC
    {0xFED10000, 0x8000},     // memory-controller register window
    {0xFED18000, 0x1000},     // system agent register windows
    {0xFED19000, 0x1000},     {0xFED84000, 0x1000},
};
// The memory policy hands the memory code the same windows (block 0's defaults).
static_assert(MMIO_RESOURCE_TABLE[3].Base == BLOCK0_MCH_BASE);
static_assert(MMIO_RESOURCE_TABLE[4].Base == BLOCK0_WINDOW_BASE_14);
static_assert(MMIO_RESOURCE_TABLE[5].Base == BLOCK0_WINDOW_BASE_18);

// The flash, from its lowest decoded address up to the 4 GB boundary: described after the table
// and cached write-protected.
inline constexpr MmioRange FLASH_WINDOW = {0xFF700000, 0x900000};
static_assert(FLASH_WINDOW.Base + FLASH_WINDOW.Length == 0x100000000);
