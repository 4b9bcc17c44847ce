// Building the default variable store HOB from the defaults file.
//
// The defaults file lies in flash and is read as found: the walk never reads outside the file
// and never writes outside the HOB it created. Contents a well-formed file never has are met so:
//  - a section header that does not fit before the file's end, a section size below 4 (which
//    would never step on) or a section that runs past the file's end: the walk ends there;
//  - a section too short to hold its DataOffset field (size below 6) or shorter than
//    4 + DataOffset: the walk ends there;
//  - a ProfileEntry that starts before the payload but runs past the section's end is not read
//    (the entries before it are);
//  - a first payload too short for the 28-byte store header, a store Size smaller than the
//    header and the gap up to the first variable, or a store that runs past its section: the
//    walk ends before any HOB is created;
//  - a DeltaRecord addressing a byte outside the copied store (header copy and variables): the
//    walk ends there, the record unapplied. The offset maps to HOB byte 28 + (offset - gap), so
//    an offset into the file's store header or padding reaches the header copy, shifted by the
//    gap beyond 28, and one before that lies outside;
//  - deltas that leave the store's Size claiming more than the copy holds (a delta reaches the
//    header copy): the store would send every later reader past its HOB, so it is not handed on.
// A walk that ends before a section lists the profile leaves no store to hand on: the HOB, if
// it was created, is made unfindable (type 0xFFFE) and the result is 0x8000000E, as when no
// section lists the profile. Sections after the one that lists the profile are never looked at.
#include "bootmode/DefaultVariableStore.h"

#include "core/HobHelpers.h"
#include "core/MemoryString.h"
#include "core/PeiServicesHelpers.h"
#include "core/VariableRead.h"
#include "identification/PlatformInfo.h"
#include "pi/Guids.h"
#include "pi/PiFirmwareVolume.h"
#include "pi/PiServices.h"

constexpr NotifyDescriptor DefaultStoreMemoryNotifyList = {
    PPI_DESCRIPTOR_NOTIFY_CALLBACK | PPI_DESCRIPTOR_TERMINATE_LIST,
    &PERMANENT_MEMORY_INSTALLED_PPI_GUID, ConvertDefaultVariableStore};
static_assert((PPI_DESCRIPTOR_NOTIFY_CALLBACK | PPI_DESCRIPTOR_TERMINATE_LIST) == 0x80000020);

// "OsProfile": read as 2 bytes into a 4-byte buffer; its first byte picks board 0x20's profile.
constexpr uint32_t OS_PROFILE_READ_SIZE = 2;
constexpr uint32_t OS_PROFILE_BUFFER_SIZE = 4;

struct OsProfileChoice {
    uint8_t OsProfile;
    uint16_t ProfileId;
};
constexpr OsProfileChoice OS_PROFILE_CHOICES[] = {{1, 0x70}, {2, 0x71}, {3, 0x72}};

constexpr uint16_t DEFAULT_ID_STANDARD = 0;

// The section's size-and-type word, which must lie inside the file to be read.
constexpr uint32_t SECTION_SIZE_FIELD_BYTES = 4;

// The base store as copied into its HOB.
struct StoreCopy {
    uint8_t* Data;   // the HOB's data: header copy, then the variables; null before the first
    uint32_t Length; // header copy and variables
    uint32_t Gap;    // from the store header in the file to its first variable (28 to 31)
};

constexpr uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

static const FfsFileHeader* FindDefaultVariableDataFile() {
    PeiServices* services = GetPeiServices();
    for (uint32_t instance = 0;; ++instance) {
        void* volume = nullptr;
        if (StatusIsError((*services)->FfsFindNextVolume(services, instance, &volume))) {
            return nullptr;
        }
        void* file = nullptr;
        while (!StatusIsError(
                   (*services)->FfsFindNextFile(services, FV_FILETYPE_FREEFORM, volume, &file)) &&
               file != nullptr) {
            const auto* header = static_cast<const FfsFileHeader*>(file);
            if (GuidEqual(&header->Name, &DEFAULT_VARIABLE_DATA_FILE_GUID)) {
                return header;
            }
        }
    }
}

// Creates the store HOB from the first section's payload and copies the base store into it.
// 0x8000000E when the payload holds no usable store, 0x80000009 when the HOB cannot be created.
[[nodiscard]] static StatusCode CopyBaseStore(const uint8_t* payload, uint32_t payloadSize,
                                              StoreCopy* copy) {
    if (payloadSize < sizeof(VariableStoreHeader)) {
        return STATUS_NOT_FOUND;
    }
    const auto* header = reinterpret_cast<const VariableStoreHeader*>(payload);
    const auto headerAddress = reinterpret_cast<uintptr_t>(payload);
    const uint32_t gap = static_cast<uint32_t>(
        AlignUp(static_cast<uint32_t>(headerAddress + sizeof(VariableStoreHeader)),
                VARIABLE_ALIGNMENT) -
        headerAddress);
    const uint32_t size = header->Size;
    if (size < gap || size > payloadSize) {
        return STATUS_NOT_FOUND;
    }
    auto* data = static_cast<uint8_t*>(CreateGuidHob(StoreSignature(header), size + 3));
    if (data == nullptr) {
        return STATUS_OUT_OF_RESOURCES;
    }
    MemCopy(data, header, sizeof(VariableStoreHeader));
    const uint32_t variableBytes = size - gap;
    MemCopy(data + sizeof(VariableStoreHeader), payload + gap, variableBytes);
    reinterpret_cast<VariableStoreHeader*>(data)->Size =
        sizeof(VariableStoreHeader) + variableBytes;
    copy->Data = data;
    copy->Length = sizeof(VariableStoreHeader) + variableBytes;
    copy->Gap = gap;
    return STATUS_SUCCESS;
}

// Applies a later section's deltas in order; false at the first that lies outside the store.
[[nodiscard]] static bool ApplyDeltas(const uint8_t* payload, uint32_t payloadSize,
                                      const StoreCopy* copy) {
    const auto* deltas = reinterpret_cast<const DeltaRecord*>(payload);
    const uint32_t count = payloadSize / sizeof(DeltaRecord);
    for (uint32_t index = 0; index < count; ++index) {
        // The HOB byte for file offset o is Data + 28 + (o - Gap).
        const uint32_t shifted = uint32_t{deltas[index].Offset} + sizeof(VariableStoreHeader);
        if (shifted < copy->Gap || shifted - copy->Gap >= copy->Length) {
            return false;
        }
        copy->Data[shifted - copy->Gap] = deltas[index].Value;
    }
    return true;
}

// Whether the section's profile list names `profileId` with the standard defaults.
static bool SectionListsProfile(const uint8_t* section, uint32_t sectionSize, uint16_t dataOffset,
                                uint16_t profileId) {
    const uint32_t listEnd = DEFAULT_SECTION_DATA_OFFSET_BASE + dataOffset;
    for (uint32_t at = sizeof(DefaultDataSection);
         at < listEnd && sectionSize - at >= sizeof(ProfileEntry); at += sizeof(ProfileEntry)) {
        const auto* entry = reinterpret_cast<const ProfileEntry*>(section + at);
        if (entry->DefaultId == DEFAULT_ID_STANDARD && entry->ProfileId == profileId) {
            return true;
        }
    }
    return false;
}

// Walks the file's sections until one lists the profile: true then, false when the walk ends
// first. 0x80000009 in `status` when the store HOB could not be created.
static bool WalkSections(const FfsFileHeader* file, uint16_t profileId, StoreCopy* copy,
                         StatusCode* status) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file);
    const uint32_t fileSize = FFS_SIZE.Get(file->SizeAndState);
    for (uint32_t offset = sizeof(FfsFileHeader); offset < fileSize;) {
        const uint32_t room = fileSize - offset;
        if (room < SECTION_SIZE_FIELD_BYTES) {
            return false;
        }
        const auto* section = reinterpret_cast<const DefaultDataSection*>(bytes + offset);
        const uint32_t sectionSize = DEFAULT_SECTION_SIZE.Get(section->SizeAndType);
        // Below 4 bytes a section could not step on, below 6 it has no DataOffset.
        if (sectionSize < sizeof(DefaultDataSection) || sectionSize > room ||
            sectionSize - DEFAULT_SECTION_DATA_OFFSET_BASE < section->DataOffset) {
            return false;
        }
        const uint16_t dataOffset = section->DataOffset;
        const uint8_t* payload = bytes + offset + DEFAULT_SECTION_DATA_OFFSET_BASE + dataOffset;
        const uint32_t payloadSize = sectionSize - DEFAULT_SECTION_DATA_OFFSET_BASE - dataOffset;
        if (copy->Data == nullptr) {
            *status = CopyBaseStore(payload, payloadSize, copy);
            if (*status != STATUS_SUCCESS) {
                return false;
            }
        } else if (!ApplyDeltas(payload, payloadSize, copy)) {
            return false;
        }
        if (SectionListsProfile(bytes + offset, sectionSize, dataOffset, profileId)) {
            return true;
        }
        offset += AlignUp(sectionSize, FFS_SECTION_ALIGNMENT);
    }
    return false;
}

StatusCode BuildDefaultVariableStoreHob(uint16_t profileId) {
    const FfsFileHeader* file = FindDefaultVariableDataFile();
    if (file == nullptr || FFS_SIZE.Get(file->SizeAndState) <= sizeof(FfsFileHeader)) {
        return STATUS_NOT_FOUND;
    }
    StoreCopy copy = {nullptr, 0, 0};
    StatusCode status = STATUS_NOT_FOUND;
    if (!WalkSections(file, profileId, &copy, &status) ||
        reinterpret_cast<const VariableStoreHeader*>(copy.Data)->Size > copy.Length) {
        if (copy.Data != nullptr) {
            reinterpret_cast<HobHeader*>(copy.Data - sizeof(HobGuidType))->HobType =
                HOB_TYPE_UNUSED;
        }
        return status == STATUS_OUT_OF_RESOURCES ? status : STATUS_NOT_FOUND;
    }

    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (void)PeiGetBootMode(&mode); // on failure no conversion is registered
    const auto* store = reinterpret_cast<const VariableStoreHeader*>(copy.Data);
    if (mode == BOOT_IN_RECOVERY_MODE &&
        GuidEqual(StoreSignature(store), &AUTHENTICATED_VARIABLE_STORE_GUID)) {
        PeiServices* services = GetPeiServices();
        (void)(*services)->NotifyPpi(services, &DefaultStoreMemoryNotifyList); // nothing to undo
    }
    return STATUS_SUCCESS;
}

StatusCode LoadDefaultVariableStore(const ReadOnlyVariable2Ppi* variables) {
    PlatformInfo* platform = nullptr;
    (void)GetPlatformInfo(&platform); // the record is null when it failed
    if (platform == nullptr) {
        return STATUS_NOT_FOUND;
    }
    uint16_t profileId = platform->BoardId;

    uint8_t osProfile[OS_PROFILE_BUFFER_SIZE];
    if (StatusIsError(ReadVariableCleared(variables, u"OsProfile", &OS_PROFILE_VARIABLE_GUID,
                                          OS_PROFILE_READ_SIZE, osProfile))) {
        osProfile[0] = 0;
    }
    if (platform->BoardId == BOARD_ID_OS_PROFILES) {
        for (const OsProfileChoice& choice : OS_PROFILE_CHOICES) {
            if (choice.OsProfile == osProfile[0]) {
                profileId = choice.ProfileId;
            }
        }
    }

    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    (void)PeiGetBootMode(&mode); // on failure the boot counts as needing no defaults
    if (mode != BOOT_IN_RECOVERY_MODE && mode != BOOT_WITH_DEFAULT_SETTINGS) {
        return STATUS_SUCCESS;
    }
    return BuildDefaultVariableStoreHob(profileId);
}
