/*
 * Turns what earlier boots left in variables and CMOS into fields of the memory configuration
 * blocks, and builds two HOBs. Reads of a fixed size go through ReadFixed, which makes a missing
 * variable PPI look like a failed read, so its callers need a single fallback path.
 * CopyVariableToPool serves variables whose length is not known in advance. No state is kept here
 * between calls.
 */
#include "memory/MemoryVariables.h"

#include "core/Cmos.h"
#include "core/HobHelpers.h"
#include "core/HwAccess.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "core/VariableRead.h"
#include "pi/Guids.h"
#include "policy/MemoryOverwriteRequest.h"

namespace {

constexpr uint32_t S3_MEMORY_VARIABLE_SIZE = 24;
constexpr uint32_t VEXEL_OPTIONS_SIZE = 12;
constexpr uint32_t VEXEL_OPTIONS_WINDOWS_BYTE = 1;
constexpr uint32_t PCIE_POWER_MANAGEMENT_OFF = 0;
constexpr uint32_t PCIE_POWER_MANAGEMENT_ON = 2;
constexpr uint32_t GRAPHICS_DEVICE = 2;
constexpr uint16_t PCI_VENDOR_NONE = 0xFFFF;
constexpr uint64_t PAGE_SIZE = 4096;

StatusCode ReadFixed(const ReadOnlyVariable2Ppi* variables, const char16_t* name,
                     const Guid* vendor, uint32_t size, void* buffer) {
    if (variables == nullptr) {
        MemZero(buffer, size);
        return STATUS_NOT_FOUND;
    }
    return ReadVariableCleared(variables, name, vendor, size, buffer);
}

} // namespace

void* CopyVariableToPool(const ReadOnlyVariable2Ppi* variables, const char16_t* name,
                         const Guid* vendor) {
    if (variables == nullptr) {
        return nullptr;
    }
    // The first call offers zero bytes, so a non-empty variable answers STATUS_BUFFER_TOO_SMALL
    // and puts its length in size; the second call fills a buffer of that length. Any other first
    // answer leaves buffer null, and null is returned.
    uint32_t size = 0;
    StatusCode status = variables->GetVariable(variables, name, vendor, nullptr, &size, nullptr);
    void* buffer = nullptr;
    if (status == STATUS_BUFFER_TOO_SMALL) {
        buffer = PoolAllocate(size);
        // Without a buffer the second read fails too, as the variable PPI refuses a null buffer
        // for a non-empty variable.
        status = variables->GetVariable(variables, name, vendor, nullptr, &size, buffer);
    }
    return status == STATUS_SUCCESS ? buffer : nullptr;
}

void ReadS3MemoryVariable(const ReadOnlyVariable2Ppi* variables, MemoryConfigBlock0* block0) {
    uint32_t words[S3_MEMORY_VARIABLE_SIZE / 4];
    if (StatusIsError(ReadFixed(variables, u"S3MemoryVariable", &S3_MEMORY_VARIABLE_GUID,
                                sizeof(words), words))) {
        return;
    }
    // Word 3 is read but not stored, and words 4 and 5 go to lower offsets than word 2: the
    // variable's order is not the block's.
    block0->S3Word48 = words[0];
    block0->S3Word4C = words[1];
    block0->S3Word58 = words[2];
    block0->S3Word50 = words[4];
    block0->S3Word54 = words[5];
}

void ApplyVexelTechnologiesOptions(const ReadOnlyVariable2Ppi* variables, uint8_t bit1Setting,
                                   MemoryConfigBlock8* block8) {
    uint8_t options[VEXEL_OPTIONS_SIZE];
    if (StatusIsError(ReadFixed(variables, u"VexelTechnologiesOptions", &BOARD_SETUP_VARIABLE_GUID,
                                sizeof(options), options))) {
        options[VEXEL_OPTIONS_WINDOWS_BYTE] = 0;
    }
    const bool windowsOff = options[VEXEL_OPTIONS_WINDOWS_BYTE] == 0;
    uint32_t flags = BLOCK8_FLAGS08_WINDOWS_OFF.Put(block8->Flags08, windowsOff ? 1 : 0);
    flags = BLOCK8_FLAGS08_BIT1.Put(flags, bit1Setting);
    // Windows off overrides the built-in setting: bit 1 ends up 1 even when bit1Setting is 0. With
    // the windows on, bit 1 keeps the setting.
    if (BLOCK8_FLAGS08_WINDOWS_OFF.Get(flags) != 0) {
        block8->WindowBase0C = 0;
        block8->WindowBase10 = 0;
        flags = BLOCK8_FLAGS08_BIT1.Put(flags, 1);
    } else {
        block8->WindowBase0C = BLOCK8_WINDOW_BASE_0C;
        block8->WindowBase10 = BLOCK8_WINDOW_BASE_10;
    }
    block8->Flags08 = flags;
}

uint32_t PciePowerManagementValue() {
    uint8_t value;
    const StatusCode status = ReadFixed(LocateReadOnlyVariablePpi(), u"PciePwrMgmt",
                                        &BOARD_SETUP_VARIABLE_GUID, sizeof(value), &value);
    // The status is tested as well as the value, because a failed read can leave 0 in value; that
    // case must give 2.
    return status == STATUS_SUCCESS && value == 0 ? PCIE_POWER_MANAGEMENT_OFF
                                                  : PCIE_POWER_MANAGEMENT_ON;
}

void ApplyMemoryOverwriteRequest(MemoryConfigBlock5* block5) {
    void* data = nullptr;
    bool request = ReadMemoryOverwriteRequest(&data) == STATUS_SUCCESS &&
                   MEMORY_OVERWRITE_REQUEST_CLEAR.Get(*static_cast<const uint8_t*>(data)) != 0;
    // CMOS is consulted only when the variable makes no request, so a CMOS flag set alongside a
    // variable request stays in place.
    if (!request) {
        const uint8_t flag = CmosReadByte(CMOS_MEMORY_OVERWRITE_INDEX);
        request = CMOS_MEMORY_OVERWRITE_REQUEST.Get(flag) != 0;
        if (request) {
            CmosWriteByte(CMOS_MEMORY_OVERWRITE_INDEX, CMOS_MEMORY_OVERWRITE_REQUEST.Put(flag, 0));
            UpdateCmosChecksum(CMOS_CHECKSUM_FIRST, CMOS_CHECKSUM_INDEX);
        }
    }
    block5->Flags108 = BLOCK5_FLAGS108_MEMORY_OVERWRITE.Put(block5->Flags108, request ? 1 : 0);
}

void PublishMemoryTypeInformation(const ReadOnlyVariable2Ppi* variables,
                                  MemoryConfigBlock5* block5) {
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (void)PeiGetBootMode(&mode); // the foundation always knows its boot mode
    const bool recovery = mode == BOOT_IN_RECOVERY_MODE;

    MemoryTypeInformationEntry
        buffer[MEMORY_TYPE_INFO_MAX_SIZE / sizeof(MemoryTypeInformationEntry)];
    MemZero(buffer, sizeof(buffer));
    uint32_t size = sizeof(buffer);
    StatusCode status = STATUS_NOT_FOUND;
    if (variables != nullptr) {
        status = variables->GetVariable(variables, u"MemoryTypeInformation",
                                        &MEMORY_TYPE_INFORMATION_GUID, nullptr, &size, buffer);
    }
    block5->MemorySize = BLOCK5_MEMORY_SIZE_BASE;

    const MemoryTypeInformationEntry* table = buffer;
    if (status != STATUS_SUCCESS) {
        table = MEMORY_TYPE_INFO_DEFAULTS;
        size = sizeof(MEMORY_TYPE_INFO_DEFAULTS);
    } else {
        // An entry of exactly 0xFF00 pages passes, as in the defaults; a single entry of 0xFF01
        // replaces the whole table, not just that entry.
        for (uint32_t i = 0; i < size / sizeof(MemoryTypeInformationEntry); ++i) {
            if (buffer[i].Pages > MEMORY_TYPE_PAGES_LIMIT) {
                table = MEMORY_TYPE_INFO_DEFAULTS;
                size = sizeof(MEMORY_TYPE_INFO_DEFAULTS);
                break;
            }
        }
    }
    // In recovery mode MemorySize stays at the base and no memory-type HOB is built. Otherwise the
    // table's pages are added: the defaults come to 0x11C04 pages, so 0x11C04000 bytes go on top
    // of the base.
    if (!recovery) {
        uint64_t memorySize = block5->MemorySize;
        for (uint32_t i = 0; i < size / sizeof(MemoryTypeInformationEntry); ++i) {
            memorySize += uint64_t{table[i].Pages} * PAGE_SIZE;
        }
        block5->MemorySize = memorySize;
        // A HOB that cannot be built leaves later phases to their own defaults.
        (void)BuildGuidDataHob(&MEMORY_TYPE_INFORMATION_GUID, table, size);
    }

    // The vendor id reads as all ones when no device answers. This step runs in recovery mode too.
    const uint8_t graphicsPresent =
        MmioRead16(PciExpressAddress(GRAPHICS_DEVICE, 0)) != PCI_VENDOR_NONE ? 1 : 0;
    (void)BuildGuidDataHob(&GRAPHICS_PRESENT_HOB_GUID, &graphicsPresent, sizeof(graphicsPresent));
}
