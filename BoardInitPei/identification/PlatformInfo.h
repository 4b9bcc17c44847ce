// PlatformInfo: the board record every later firmware module reads from its GUID HOB.
#pragma once

#include "pi/PiTypes.h"

struct [[gnu::packed]] PlatformInfo {
    uint8_t Revision;
    uint8_t PlatformFlavor;
    uint16_t BoardId;
    uint8_t BoardRev;
    uint8_t BoardType;
    uint8_t BoardIdPending; // 1 while the board has not been identified from its product name
    uint8_t Reserved7;
    uint8_t BoardSku;
    uint8_t Reserved9;
};
static_assert(sizeof(PlatformInfo) == 10);
static_assert(offsetof(PlatformInfo, Revision) == 0);
static_assert(offsetof(PlatformInfo, PlatformFlavor) == 1);
static_assert(offsetof(PlatformInfo, BoardId) == 2);
static_assert(offsetof(PlatformInfo, BoardRev) == 4);
static_assert(offsetof(PlatformInfo, BoardType) == 5);
static_assert(offsetof(PlatformInfo, BoardIdPending) == 6);
static_assert(offsetof(PlatformInfo, Reserved7) == 7);
static_assert(offsetof(PlatformInfo, BoardSku) == 8);
static_assert(offsetof(PlatformInfo, Reserved9) == 9);

inline constexpr uint8_t PLATFORM_INFO_REVISION = 1;
inline constexpr uint16_t BOARD_ID_DEFAULT = 0x42;
inline constexpr uint16_t BOARD_ID_UNKNOWN = 0xFFFF; // only while detecting; never published

// Finds the first PlatformInfoHob of the HOB list whose data holds the whole record; a shorter
// one (another module's) is passed over. Not found: STATUS_NOT_FOUND and a null record;
// no HOB list: that status and a null record.
[[nodiscard]] StatusCode GetPlatformInfo(PlatformInfo** record);
