// The default variable store: on a default-settings or recovery boot, a GUID HOB holding the
// platform's default variables for this board's profile, built from the defaults file in the
// firmware volumes; on a recovery boot with an authenticated store, its normal-format copy once
// permanent memory exists.
//
// The defaults file (freeform, DEFAULT_VARIABLE_DATA_FILE_GUID) holds sections, each 4-byte
// aligned after the previous one. Each section starts with a DefaultDataSection header and the
// ProfileEntry list of the profiles it completes; its payload, DataOffset bytes after the
// section's offset 4, is a complete variable store in the first section and a run of
// DeltaRecords in every later one. A profile's store is the base store plus the deltas of every
// section up to and including the first that lists the profile with DefaultId 0.
#pragma once

#include "core/BitField.h"
#include "pi/PiPpi.h"

struct [[gnu::packed]] DefaultDataSection {
    uint32_t SizeAndType; // DEFAULT_SECTION_SIZE: the section, these 4 bytes included
    uint16_t DataOffset;  // the payload's offset from section offset 4
};
static_assert(sizeof(DefaultDataSection) == 6);
static_assert(offsetof(DefaultDataSection, SizeAndType) == 0);
static_assert(offsetof(DefaultDataSection, DataOffset) == 4);
inline constexpr BitField DEFAULT_SECTION_SIZE{23, 0};
inline constexpr uint32_t DEFAULT_SECTION_DATA_OFFSET_BASE = 4;

// Listed from section offset 6 for as long as an entry starts before the payload.
struct [[gnu::packed]] ProfileEntry {
    uint16_t DefaultId; // 0: the standard defaults
    uint16_t ProfileId;
};
static_assert(sizeof(ProfileEntry) == 4);
static_assert(offsetof(ProfileEntry, DefaultId) == 0 && offsetof(ProfileEntry, ProfileId) == 2);

// Offset counts from the first byte of the store header as it lies in the file, padding to the
// first variable included.
struct [[gnu::packed]] DeltaRecord {
    uint16_t Offset;
    uint8_t Value;
};
static_assert(sizeof(DeltaRecord) == 3);
static_assert(offsetof(DeltaRecord, Offset) == 0 && offsetof(DeltaRecord, Value) == 2);

struct [[gnu::packed]] VariableStoreHeader {
    Guid Signature;
    uint32_t Size; // the whole store, this header included
    uint8_t Format;
    uint8_t State;
    uint16_t Reserved;
    uint32_t Reserved1;
};
static_assert(sizeof(VariableStoreHeader) == 28);
static_assert(offsetof(VariableStoreHeader, Signature) == 0);
static_assert(offsetof(VariableStoreHeader, Size) == 16);
static_assert(offsetof(VariableStoreHeader, Format) == 20);
static_assert(offsetof(VariableStoreHeader, State) == 21);
static_assert(offsetof(VariableStoreHeader, Reserved) == 22);
static_assert(offsetof(VariableStoreHeader, Reserved1) == 24);

// The signature of a store that may lie at any alignment (the GUID helpers read it unaligned).
// Signature is at offset 0 (asserted above).
inline const Guid* StoreSignature(const void* store) {
    return static_cast<const Guid*>(store);
}
inline Guid* StoreSignature(void* store) {
    return static_cast<Guid*>(store);
}

inline constexpr uint16_t VARIABLE_START_ID = 0x55AA;
inline constexpr uint8_t VARIABLE_STATE_ADDED = 0x3F; // present; any other state is dropped
inline constexpr uint8_t VARIABLE_STATE_ERASED = 0xFF;
inline constexpr uint32_t VARIABLE_FIELD_ERASED = 0xFFFFFFFF;
inline constexpr uint32_t VARIABLE_ALIGNMENT = 4;

// Name (UTF-16) and data follow each header; the next header is 4-byte aligned after them.
struct [[gnu::packed]] AuthenticatedVariableHeader {
    uint16_t StartId;
    uint8_t State;
    uint8_t Reserved;
    uint32_t Attributes;
    uint64_t MonotonicCount;
    uint8_t TimeStamp[16];
    uint32_t PubKeyIndex;
    uint32_t NameSize;
    uint32_t DataSize;
    Guid VendorGuid;
};
static_assert(sizeof(AuthenticatedVariableHeader) == 60);
static_assert(offsetof(AuthenticatedVariableHeader, StartId) == 0);
static_assert(offsetof(AuthenticatedVariableHeader, State) == 2);
static_assert(offsetof(AuthenticatedVariableHeader, Reserved) == 3);
static_assert(offsetof(AuthenticatedVariableHeader, Attributes) == 4);
static_assert(offsetof(AuthenticatedVariableHeader, MonotonicCount) == 8);
static_assert(offsetof(AuthenticatedVariableHeader, TimeStamp) == 16);
static_assert(offsetof(AuthenticatedVariableHeader, PubKeyIndex) == 32);
static_assert(offsetof(AuthenticatedVariableHeader, NameSize) == 36);
static_assert(offsetof(AuthenticatedVariableHeader, DataSize) == 40);
static_assert(offsetof(AuthenticatedVariableHeader, VendorGuid) == 44);

// The vendor GUID of a header that may lie at any alignment (the GUID helpers read it unaligned).
inline constexpr uint32_t AUTHENTICATED_VENDOR_GUID_OFFSET = 44;
static_assert(offsetof(AuthenticatedVariableHeader, VendorGuid) ==
              AUTHENTICATED_VENDOR_GUID_OFFSET);
inline const Guid* VendorGuidOf(const void* variable) {
    return reinterpret_cast<const Guid*>(static_cast<const uint8_t*>(variable) +
                                         AUTHENTICATED_VENDOR_GUID_OFFSET);
}

// Every field lies at its natural alignment, and headers are 4-byte aligned: no packing needed.
struct NormalVariableHeader {
    uint16_t StartId;
    uint8_t State;
    uint8_t Reserved;
    uint32_t Attributes;
    uint32_t NameSize;
    uint32_t DataSize;
    Guid VendorGuid;
};
static_assert(sizeof(NormalVariableHeader) == 32);
static_assert(offsetof(NormalVariableHeader, StartId) == 0);
static_assert(offsetof(NormalVariableHeader, State) == 2);
static_assert(offsetof(NormalVariableHeader, Reserved) == 3);
static_assert(offsetof(NormalVariableHeader, Attributes) == 4);
static_assert(offsetof(NormalVariableHeader, NameSize) == 8);
static_assert(offsetof(NormalVariableHeader, DataSize) == 12);
static_assert(offsetof(NormalVariableHeader, VendorGuid) == 16);

// Board 0x20 takes its profile from the OsProfile variable.
inline constexpr uint16_t BOARD_ID_OS_PROFILES = 0x20;

// The main-sequence step: 0x8000000E without a PlatformInfoHob, 0 on a boot that needs no
// defaults, else the result of BuildDefaultVariableStoreHob.
[[nodiscard]] StatusCode LoadDefaultVariableStore(const ReadOnlyVariable2Ppi* variables);

// Builds the default store HOB for `profileId`: 0; 0x8000000E when there is no defaults file,
// it has no section, no section lists the profile, or the file is malformed before the section
// that does (DefaultVariableStore.cpp says how each malformation is met); 0x80000009 when the
// HOB cannot be created. A HOB already created for a store that could not be completed is left
// unfindable, its type changed to 0xFFFE.
[[nodiscard]] StatusCode BuildDefaultVariableStoreHob(uint16_t profileId);

// The header after `variable`, or null when `variable` is null or not a variable header. It
// does not look at the store's end: the caller checks that `variable` and its name and data lie
// inside the store. A header that is blank (state 0xFF, or an attribute or size field erased to
// all ones) counts as having no name and data.
const AuthenticatedVariableHeader*
NextAuthenticatedVariable(const AuthenticatedVariableHeader* variable);

// Notification on permanent memory, registered by BuildDefaultVariableStoreHob on a recovery
// boot with an authenticated store: adds the normal-format copy of that store. Returns 0.
StatusCode ConvertDefaultVariableStore(PeiServices* services, const NotifyDescriptor* descriptor,
                                       void* ppi);
