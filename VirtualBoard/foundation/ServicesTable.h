// The services table in guest memory and the IDT whose base finds it: the module reads the
// services pointer from the 4 bytes below the IDT base.
#pragma once

#include "foundation/GuestArena.h"
#include "pi/PiServices.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vboard {

// The table's service slots, in table order.
inline constexpr std::array<std::string_view, PEI_SERVICES_SLOT_COUNT> PEI_SERVICE_NAMES = {
    "InstallPpi",
    "ReInstallPpi",
    "LocatePpi",
    "NotifyPpi",
    "GetBootMode",
    "SetBootMode",
    "GetHobList",
    "CreateHob",
    "FfsFindNextVolume",
    "FfsFindNextFile",
    "FfsFindSectionData",
    "InstallPeiMemory",
    "AllocatePages",
    "AllocatePool",
    "CopyMem",
    "SetMem",
    "ReportStatusCode",
    "ResetSystem",
    "CpuIo",
    "PciCfg",
    "FfsFindFileByName",
    "FfsGetFileInfo",
    "FfsGetVolumeInfo",
    "RegisterForShadow",
    "FindSectionData3",
    "FfsGetFileInfo2",
    "ResetSystem2"};

// PI 1.7.
inline constexpr uint32_t PEI_SERVICES_REVISION = (1u << 16) | 70u;

// 256 gate descriptors, none of them present: nothing in PEI takes an interrupt on this board.
inline constexpr uint32_t IDT_SIZE = 256 * 8;

struct ServicesTableAddresses {
    uint32_t table = 0;
    uint32_t pointer = 0; // the services pointer: the address of the cell holding `table`
    uint16_t idtLimit = 0;
    uint32_t idtBase = 0;
};

// Writes the table with `entries` in its slots (header CRC included), the services pointer cell,
// and the IDT with the pointer's address just below its base.
ServicesTableAddresses
BuildServicesTable(GuestArena& arena, std::span<const uint32_t, PEI_SERVICES_SLOT_COUNT> entries);

} // namespace vboard
