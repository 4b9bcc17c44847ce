// The PCH's GPIO groups: where each group's registers lie in its community's sideband space.
// The two PCH series lay their groups out differently, so every walk over pads starts from the
// table of the running PCH.
#pragma once

#include "core/BitField.h"
#include "pi/PiTypes.h"

// The sideband ports of the four GPIO communities.
inline constexpr uint8_t GPIO_COMMUNITY_0_PORT = 0xAF;
inline constexpr uint8_t GPIO_COMMUNITY_1_PORT = 0xAE;
inline constexpr uint8_t GPIO_COMMUNITY_2_PORT = 0xAC;
inline constexpr uint8_t GPIO_COMMUNITY_3_PORT = 0xAD;

inline constexpr uint32_t GPIO_REGISTER_ABSENT = 0xFFFFFFFF;
inline constexpr uint32_t GPIO_GROUP_ID_BASE_FULL = 0x100;
inline constexpr uint32_t GPIO_GROUP_ID_BASE_COMPACT = 0x200;
inline constexpr uint32_t GPIO_MAX_GROUPS = 10;
inline constexpr uint32_t GPIO_PADS_PER_OWNERSHIP_REGISTER = 8;

// Sideband offsets within the community of `PortId`; GPIO_REGISTER_ABSENT where a group lacks one.
struct GpioGroupInfo {
    uint32_t PortId;
    uint32_t PadOwnershipOffset;
    uint32_t HostOwnershipOffset;
    uint32_t InterruptStatusOffset;
    uint32_t InterruptEnableOffset;
    uint32_t GpeStatusOffset;
    uint32_t GpeEnableOffset;
    uint32_t SmiStatusOffset;
    uint32_t SmiEnableOffset;
    uint32_t NmiStatusOffset;
    uint32_t NmiEnableOffset;
    uint32_t PadConfigLockOffset;
    uint32_t PadTxLockOffset;
    uint32_t PadConfigOffset;
    uint32_t PadCount;
};
static_assert(sizeof(GpioGroupInfo) == 15 * sizeof(uint32_t));

// A pad id: group id in bits 31:16 (0x100 + index on series 1, 0x200 + index on series 2), pad
// number in bits 15:0. Bits 23:16 are the group index on either series.
inline constexpr BitField GPIO_PAD_ID_GROUP{31, 16};
inline constexpr BitField GPIO_PAD_ID_GROUP_INDEX{23, 16};
inline constexpr BitField GPIO_PAD_ID_NUMBER{15, 0};
// The group index within a group id.
inline constexpr BitField GPIO_GROUP_ID_INDEX{7, 0};

constexpr uint32_t GpioPadGroupIndex(uint32_t padId) {
    return GPIO_PAD_ID_GROUP_INDEX.Get(padId);
}
constexpr uint32_t GpioPadGroupId(uint32_t padId) {
    return GPIO_PAD_ID_GROUP.Get(padId);
}
constexpr uint32_t GpioPadNumber(uint32_t padId) {
    return GPIO_PAD_ID_NUMBER.Get(padId);
}
static_assert(GpioPadGroupIndex(0x0204000C) == 4 && GpioPadGroupId(0x0204000C) == 0x204 &&
              GpioPadNumber(0x0204000C) == 12);

// The running PCH's groups and their count; null and 0 on a PCH of neither series.
const GpioGroupInfo* GetGpioGroupTable(uint32_t* groupCount);
uint32_t GetFirstGpioGroupId();
uint32_t GetLastGpioGroupId();
