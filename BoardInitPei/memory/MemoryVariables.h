// What earlier boots left for the memory-initialisation code in UEFI variables, the
// memory-overwrite request, and the two HOBs the memory configuration publishes for later
// phases: the memory-type information and whether the integrated graphics device exists.
// `variables` is the read-only variable PPI, or null when it is not installed; every read then
// fails and the field keeps what a failed read leaves.
#pragma once

#include "memory/ConfigBlocks.h"
#include "pi/PiPpi.h"

// {memory type, 4-KiB pages}: one entry of the memory-type information.
struct [[gnu::packed]] MemoryTypeInformationEntry {
    uint32_t Type;
    uint32_t Pages;
};
static_assert(sizeof(MemoryTypeInformationEntry) == 8);
static_assert(offsetof(MemoryTypeInformationEntry, Pages) == 4);

inline constexpr MemoryTypeInformationEntry MEMORY_TYPE_INFO_DEFAULTS[] = {
    {9, 0x80},   // ACPI reclaim
    {10, 0x200}, // ACPI NVS
    {0, 0x3A0},  // reserved
    {6, 0x2E4},  // runtime services data
    {5, 0x500},  // runtime services code
    {3, 0xF00},  // boot services code
    {4, 0xFF00}, // boot services data
    {15, 0},     // end of the table
};
static_assert(sizeof(MEMORY_TYPE_INFO_DEFAULTS) == 64);
// An entry above this many pages makes the whole variable unusable.
inline constexpr uint32_t MEMORY_TYPE_PAGES_LIMIT = 0xFF00;
// The largest "MemoryTypeInformation" read; a longer variable is treated as missing.
inline constexpr uint32_t MEMORY_TYPE_INFO_MAX_SIZE = 128;

// The whole variable in a new pool buffer (not cleared), or null when it cannot be read.
void* CopyVariableToPool(const ReadOnlyVariable2Ppi* variables, const char16_t* name,
                         const Guid* vendor);

// "S3MemoryVariable": words 0, 1, 2, 4 and 5 into block 0; the fields stay as they are when the
// variable cannot be read.
void ReadS3MemoryVariable(const ReadOnlyVariable2Ppi* variables, MemoryConfigBlock0* block0);

// "VexelTechnologiesOptions" byte 1 decides block 8's windows (off when it is 0); `bit1Setting`
// is the built-in MemB8At08Bit1. An unreadable variable counts as byte 1 = 0.
void ApplyVexelTechnologiesOptions(const ReadOnlyVariable2Ppi* variables, uint8_t bit1Setting,
                                   MemoryConfigBlock8* block8);

// Block 1 +0x20 from "PciePwrMgmt", read through a variable PPI located afresh: 0 when the
// variable holds 0, else 2.
uint32_t PciePowerManagementValue();

// Bit 0 of block 5 +0x108: the memory-overwrite request from its variable, else from the CMOS
// flag, which is then consumed (cleared, checksum refreshed).
void ApplyMemoryOverwriteRequest(MemoryConfigBlock5* block5);

// Block 5 +0xF0, MemoryTypeInformationHob (not in recovery mode) and GraphicsPresentHob.
void PublishMemoryTypeInformation(const ReadOnlyVariable2Ppi* variables,
                                  MemoryConfigBlock5* block5);
