// Creation, filling and installation of the silicon policy PPIs, and the two small records no
// other policy fills: SiliconBasePolicy and CompactPolicy. Each PPI has its own single-entry
// descriptor from the zeroed pool; records and descriptors are never freed.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

struct [[gnu::packed]] SiliconBasePolicy {
    uint16_t Header; // revision 2 in the low byte, 2 in the second byte
    uint8_t Byte2;
    uint8_t Byte3;
    uint32_t MmioWindowBase;
    uint32_t MmioWindowSize;
    uint16_t IoWindowBase;
    uint16_t IoWindowSize;
    uint32_t Flags; // bit 0: BoardIdPending of PlatformInfo
};
static_assert(sizeof(SiliconBasePolicy) == 20);
static_assert(offsetof(SiliconBasePolicy, Header) == 0);
static_assert(offsetof(SiliconBasePolicy, Byte2) == 2);
static_assert(offsetof(SiliconBasePolicy, Byte3) == 3);
static_assert(offsetof(SiliconBasePolicy, MmioWindowBase) == 4);
static_assert(offsetof(SiliconBasePolicy, MmioWindowSize) == 8);
static_assert(offsetof(SiliconBasePolicy, IoWindowBase) == 12);
static_assert(offsetof(SiliconBasePolicy, IoWindowSize) == 14);
static_assert(offsetof(SiliconBasePolicy, Flags) == 16);

inline constexpr BitField SILICON_BASE_REVISION{7, 0};
inline constexpr BitField SILICON_BASE_HEADER_BYTE1{15, 8};
inline constexpr uint16_t SILICON_BASE_POLICY_HEADER =
    SILICON_BASE_REVISION.Value(2) | SILICON_BASE_HEADER_BYTE1.Value(2);
static_assert(SILICON_BASE_POLICY_HEADER == 0x0202);
inline constexpr uint8_t SILICON_BASE_BYTE2 = 10;
inline constexpr uint32_t SILICON_BASE_MMIO_WINDOW_BASE = 0xFE600000;
inline constexpr uint32_t SILICON_BASE_MMIO_WINDOW_SIZE = 0x00200000;
inline constexpr uint16_t SILICON_BASE_IO_WINDOW_BASE = 0xD000;
inline constexpr uint16_t SILICON_BASE_IO_WINDOW_SIZE = 16;
inline constexpr BitField SILICON_BASE_BOARD_ID_PENDING = Bit(0);

struct [[gnu::packed]] CompactPolicy {
    uint8_t Revision;
    uint8_t Options;
    uint8_t Reserved[2];
};
static_assert(sizeof(CompactPolicy) == 4);
static_assert(offsetof(CompactPolicy, Revision) == 0 && offsetof(CompactPolicy, Options) == 1);

inline constexpr uint8_t COMPACT_POLICY_REVISION = 2;
inline constexpr BitField COMPACT_POLICY_BIT1 = Bit(1);
inline constexpr BitField COMPACT_POLICY_BIT2 = Bit(2);
inline constexpr uint8_t COMPACT_POLICY_OPTIONS =
    COMPACT_POLICY_BIT1.Value(1) | COMPACT_POLICY_BIT2.Value(1);
static_assert(COMPACT_POLICY_OPTIONS == 0x06);

// Creates, fills and installs the six policy PPIs in their order; a failed step never stops the
// later ones. Returns the MePolicyPpi install status, or success when the ME policy or its
// descriptor cannot be allocated.
[[nodiscard]] StatusCode InstallSiliconPolicies();
// Builds SiliconBasePolicy and installs its PPI: the install status, or STATUS_OUT_OF_RESOURCES
// when the record or its descriptor cannot be allocated.
[[nodiscard]] StatusCode CreateSiliconBasePolicy();
