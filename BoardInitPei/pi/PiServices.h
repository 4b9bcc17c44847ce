// EFI_PEI_SERVICES, the PEI foundation's services table (IA-32 layout).
#pragma once

#include "pi/PiHob.h"
#include "pi/PiPpi.h"

// Gives the binary layout through which the module calls the PEI foundation. A caller holds a
// pointer to the table pointer, picks a slot through it and hands the same double pointer back as
// the first argument. A slot is found by its byte offset alone, so an entry added, dropped or
// moved would send later calls to the wrong service. The offsets hold only with 4-byte pointers.
inline constexpr uint64_t PEI_SERVICES_SIGNATURE = 0x5652455320494550ull; // "PEI SERV"

struct TableHeader {
    uint64_t Signature;
    uint32_t Revision;
    // Counts the whole table with its service slots, not just this 24-byte header.
    uint32_t HeaderSize;
    // Computed over HeaderSize bytes with this field taken as zero.
    uint32_t Crc32;
    uint32_t Reserved;
};
static_assert(sizeof(TableHeader) == 24);

// Entries the module never calls are kept as untyped slots: only their positions matter.
struct PeiServicesTable {
    TableHeader Hdr;
    // The foundation keeps pointers to the descriptors, so they must outlive the call. The last
    // one in the list carries PPI_DESCRIPTOR_TERMINATE_LIST.
    StatusCode (*InstallPpi)(PeiServices* services, const PpiDescriptor* list);
    StatusCode (*ReInstallPpi)(PeiServices* services, const PpiDescriptor* oldPpi,
                               const PpiDescriptor* newPpi);
    // Instance counts from 0 among the PPIs that share a GUID.
    StatusCode (*LocatePpi)(PeiServices* services, const Guid* guid, uint32_t instance,
                            const PpiDescriptor** descriptor, void** ppi);
    // A callback also runs for a matching PPI that was installed before it was registered.
    StatusCode (*NotifyPpi)(PeiServices* services, const NotifyDescriptor* list);
    StatusCode (*GetBootMode)(PeiServices* services, BootMode* mode);
    StatusCode (*SetBootMode)(PeiServices* services, BootMode mode);
    StatusCode (*GetHobList)(PeiServices* services, void** hobList);
    // The length includes the HOB header and is 16 bits wide, so one HOB stays below 64 KB.
    StatusCode (*CreateHob)(PeiServices* services, uint16_t type, uint16_t length, void** hob);
    // Callers list the volumes by raising instance from 0 until the call fails.
    StatusCode (*FfsFindNextVolume)(PeiServices* services, uint32_t instance, void** volume);
    // A null *file starts at the volume's first file; passing back the file just returned
    // continues after it.
    StatusCode (*FfsFindNextFile)(PeiServices* services, uint8_t fileType, void* volume,
                                  void** file);
    const void* FfsFindSectionData;
    const void* InstallPeiMemory;
    const void* AllocatePages;
    // The table has no call to free a pool buffer, so each allocation lasts through the phase.
    StatusCode (*AllocatePool)(PeiServices* services, uint32_t size, void** buffer);
    const void* CopyMem;
    const void* SetMem;
    const void* ReportStatusCode;
    const void* ResetSystem;
    const void* CpuIo;
    const void* PciCfg;
    const void* FfsFindFileByName;
    const void* FfsGetFileInfo;
    const void* FfsGetVolumeInfo;
    const void* RegisterForShadow;
    const void* FindSectionData3;
    const void* FfsGetFileInfo2;
    const void* ResetSystem2;
};
// The first slot directly follows the 24-byte header, and slot n lies at 24 + 4n.
static_assert(offsetof(PeiServicesTable, InstallPpi) == 24);
static_assert(offsetof(PeiServicesTable, ReInstallPpi) == 28);
static_assert(offsetof(PeiServicesTable, LocatePpi) == 32);
static_assert(offsetof(PeiServicesTable, NotifyPpi) == 36);
static_assert(offsetof(PeiServicesTable, GetBootMode) == 40);
static_assert(offsetof(PeiServicesTable, SetBootMode) == 44);
static_assert(offsetof(PeiServicesTable, GetHobList) == 48);
static_assert(offsetof(PeiServicesTable, CreateHob) == 52);
static_assert(offsetof(PeiServicesTable, FfsFindNextVolume) == 56);
static_assert(offsetof(PeiServicesTable, FfsFindNextFile) == 60);
static_assert(offsetof(PeiServicesTable, FfsFindSectionData) == 64);
static_assert(offsetof(PeiServicesTable, InstallPeiMemory) == 68);
static_assert(offsetof(PeiServicesTable, AllocatePages) == 72);
static_assert(offsetof(PeiServicesTable, AllocatePool) == 76);
static_assert(offsetof(PeiServicesTable, CopyMem) == 80);
static_assert(offsetof(PeiServicesTable, SetMem) == 84);
static_assert(offsetof(PeiServicesTable, ReportStatusCode) == 88);
static_assert(offsetof(PeiServicesTable, ResetSystem) == 92);
static_assert(offsetof(PeiServicesTable, CpuIo) == 96);
static_assert(offsetof(PeiServicesTable, PciCfg) == 100);
// Six slots lie between PciCfg and this one: 104 + 6 * 4 = 128, so a slot lost or added among them
// stops the build.
static_assert(offsetof(PeiServicesTable, ResetSystem2) == 128);

// The table's bytes up to its last entry; the image's 8-byte alignment of the header's u64 may pad
// the struct beyond this.
inline constexpr uint32_t PEI_SERVICES_TABLE_BYTES = offsetof(PeiServicesTable, ResetSystem2) + 4;
// Number of 4-byte service slots after the header.
inline constexpr uint32_t PEI_SERVICES_SLOT_COUNT =
    (PEI_SERVICES_TABLE_BYTES - sizeof(TableHeader)) / 4;
