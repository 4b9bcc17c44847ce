// Firmware volume and firmware file layouts of the PI specification (FFS2), as far as the
// module reads them and the virtual board builds them.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

inline constexpr Guid FIRMWARE_FILE_SYSTEM2_GUID = {
    0x8C8CE578, 0x8A3D, 0x4F1C, {0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3}};

inline constexpr uint32_t FIRMWARE_VOLUME_SIGNATURE = 0x4856465F; // "_FVH"
inline constexpr uint8_t FIRMWARE_VOLUME_REVISION = 2;

struct FirmwareVolumeBlockMapEntry {
    uint32_t NumBlocks;
    uint32_t Length;
};
static_assert(sizeof(FirmwareVolumeBlockMapEntry) == 8);
static_assert(offsetof(FirmwareVolumeBlockMapEntry, Length) == 4);

// The header proper; the block map follows it, ended by a {0, 0} entry. HeaderLength counts
// both, and the 16-bit words of the whole header sum to zero.
struct FirmwareVolumeHeader {
    uint8_t ZeroVector[16];
    Guid FileSystemGuid;
    uint64_t FvLength;
    uint32_t Signature;
    uint32_t Attributes;
    uint16_t HeaderLength;
    uint16_t Checksum;
    uint16_t ExtHeaderOffset;
    uint8_t Reserved;
    uint8_t Revision;
};
static_assert(sizeof(FirmwareVolumeHeader) == 56);
static_assert(offsetof(FirmwareVolumeHeader, FileSystemGuid) == 16);
static_assert(offsetof(FirmwareVolumeHeader, FvLength) == 32);
static_assert(offsetof(FirmwareVolumeHeader, Signature) == 40);
static_assert(offsetof(FirmwareVolumeHeader, Attributes) == 44);
static_assert(offsetof(FirmwareVolumeHeader, HeaderLength) == 48);
static_assert(offsetof(FirmwareVolumeHeader, Checksum) == 50);
static_assert(offsetof(FirmwareVolumeHeader, ExtHeaderOffset) == 52);
static_assert(offsetof(FirmwareVolumeHeader, Reserved) == 54);
static_assert(offsetof(FirmwareVolumeHeader, Revision) == 55);

// Volume attributes (EFI_FVB2_*): erased flash reads as ones.
inline constexpr uint32_t FVB2_READ_STATUS = 0x00000004;
inline constexpr uint32_t FVB2_ERASE_POLARITY = 0x00000800;
inline constexpr uint32_t FVB2_MEMORY_MAPPED = 0x00000200;
inline constexpr uint32_t FVB2_ALIGNMENT_8 = 0x00030000;

inline constexpr uint8_t FV_FILETYPE_RAW = 0x01;
inline constexpr uint8_t FV_FILETYPE_FREEFORM = 0x02;
inline constexpr uint8_t FV_FILETYPE_PEIM = 0x06;
inline constexpr uint8_t FV_FILETYPE_FFS_PAD = 0xF0;

// File attributes: FFS_ATTRIB_CHECKSUM says the integrity check covers the file's data.
inline constexpr uint8_t FFS_ATTRIB_LARGE_FILE = 0x01;
inline constexpr uint8_t FFS_ATTRIB_CHECKSUM = 0x40;
// Without FFS_ATTRIB_CHECKSUM the data's integrity-check byte holds this.
inline constexpr uint8_t FFS_FIXED_CHECKSUM = 0xAA;

// File state bits, set by clearing them in flash whose erase polarity is one: a valid file has
// the header-construction, header-valid and data-valid bits and neither deletion bit. With
// erase polarity one the state byte holds their complement.
inline constexpr uint8_t FILE_HEADER_CONSTRUCTION = 0x01;
inline constexpr uint8_t FILE_HEADER_VALID = 0x02;
inline constexpr uint8_t FILE_DATA_VALID = 0x04;
inline constexpr uint8_t FILE_MARKED_FOR_UPDATE = 0x08;
inline constexpr uint8_t FILE_DELETED = 0x10;
inline constexpr uint8_t FILE_HEADER_INVALID = 0x20;

// The 24-bit size and the 8-bit state (or type, in a section header) share one word.
inline constexpr BitField FFS_SIZE{23, 0};
inline constexpr BitField FFS_FILE_STATE{31, 24};
inline constexpr BitField FFS_SECTION_TYPE{31, 24};

// Every field lies at its natural alignment, and files are 8-byte aligned: no packing needed.
struct FfsFileHeader {
    Guid Name;
    uint8_t HeaderChecksum; // IntegrityCheck: the header's 8-bit sum, state and file checksum
    uint8_t FileChecksum;   // out, is zero
    uint8_t Type;
    uint8_t Attributes;
    uint32_t SizeAndState; // FFS_SIZE: the whole file, header included; FFS_FILE_STATE
};
static_assert(sizeof(FfsFileHeader) == 24);
static_assert(offsetof(FfsFileHeader, Name) == 0);
static_assert(offsetof(FfsFileHeader, HeaderChecksum) == 16);
static_assert(offsetof(FfsFileHeader, FileChecksum) == 17);
static_assert(offsetof(FfsFileHeader, Type) == 18);
static_assert(offsetof(FfsFileHeader, Attributes) == 19);
static_assert(offsetof(FfsFileHeader, SizeAndState) == 20);
static_assert(FFS_FILE_STATE.Mask() == 0xFF000000u); // the state byte at offset 23

// Files start 8-byte aligned from the volume's start; sections 4-byte aligned.
inline constexpr uint32_t FFS_FILE_ALIGNMENT = 8;
inline constexpr uint32_t FFS_SECTION_ALIGNMENT = 4;

// A file section's common header: 24-bit size (header included) and type.
inline constexpr uint8_t SECTION_TYPE_PE32 = 0x10;
inline constexpr uint8_t SECTION_TYPE_USER_INTERFACE = 0x15;
inline constexpr uint8_t SECTION_TYPE_RAW = 0x19;
inline constexpr uint8_t SECTION_TYPE_PEI_DEPEX = 0x1B;
