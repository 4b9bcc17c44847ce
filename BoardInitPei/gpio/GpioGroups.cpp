/*
 * Lays out, for both PCH series, the sideband registers of every GPIO group and hands out the
 * layout of the running PCH. A row's position is its group index, the low byte of a group id, so
 * group 0x104 is row 4 of the full table. GetGpioGroupTable tests the family before the series,
 * while the two id functions test the series alone and still give a range when the table is null.
 * Callers must therefore check an index against the returned count before they use the pointer.
 */
#include "gpio/GpioGroups.h"

#include "pch/PchIdentification.h"

constexpr uint8_t COMMUNITY_0 = GPIO_COMMUNITY_0_PORT;
constexpr uint8_t COMMUNITY_1 = GPIO_COMMUNITY_1_PORT;
constexpr uint8_t COMMUNITY_2 = GPIO_COMMUNITY_2_PORT;
constexpr uint8_t COMMUNITY_3 = GPIO_COMMUNITY_3_PORT;

// A group has all four SMI and NMI registers or none of them.
enum class SmiNmi { Present, Absent };

// Each group's event registers follow its interrupt status register at fixed 0x20 strides.
consteval GpioGroupInfo Group(uint8_t portId, uint32_t ownership, uint32_t hostOwnership,
                              uint32_t interruptStatus, SmiNmi smiNmi, uint32_t configLock,
                              uint32_t txLock, uint32_t padConfig, uint32_t padCount) {
    const bool smi = smiNmi == SmiNmi::Present;
    // An interrupt status at 0x104 puts its enable at 0x124, GPE status at 0x144 and NMI enable at
    // 0x1E4. Groups of one community lie 4 bytes apart, so they share each 0x20 block without
    // overlap.
    return {portId,
            ownership,
            hostOwnership,
            interruptStatus,
            interruptStatus + 0x20,
            interruptStatus + 0x40,
            interruptStatus + 0x60,
            smi ? interruptStatus + 0x80 : GPIO_REGISTER_ABSENT,
            smi ? interruptStatus + 0xA0 : GPIO_REGISTER_ABSENT,
            smi ? interruptStatus + 0xC0 : GPIO_REGISTER_ABSENT,
            smi ? interruptStatus + 0xE0 : GPIO_REGISTER_ABSENT,
            configLock,
            txLock,
            padConfig,
            padCount};
}

// Ids 0x200 to 0x207 in order; moving a row would send its pads to another group's registers.
constexpr GpioGroupInfo COMPACT_GROUPS[] = {
    Group(COMMUNITY_0, 0x20, 0xD0, 0x100, SmiNmi::Present, 0xA0, 0xA4, 0x400, 24),
    Group(COMMUNITY_0, 0x30, 0xD4, 0x104, SmiNmi::Present, 0xA8, 0xAC, 0x4C0, 24),
    Group(COMMUNITY_1, 0x20, 0xD0, 0x100, SmiNmi::Present, 0xA0, 0xA4, 0x400, 24),
    Group(COMMUNITY_1, 0x30, 0xD4, 0x104, SmiNmi::Present, 0xA8, 0xAC, 0x4C0, 24),
    Group(COMMUNITY_1, 0x40, 0xD8, 0x108, SmiNmi::Present, 0xB0, 0xB4, 0x580, 24),
    Group(COMMUNITY_2, 0x20, 0xD0, 0x100, SmiNmi::Absent, 0xA0, 0xA4, 0x400, 24),
    Group(COMMUNITY_2, 0x30, 0xD4, 0x104, SmiNmi::Absent, 0xA8, 0xAC, 0x4C0, 8),
    Group(COMMUNITY_3, 0x20, 0xD0, 0x100, SmiNmi::Absent, 0xA0, 0xA4, 0x400, 12),
};

// Pad configuration takes 8 bytes a pad and ownership 4 bytes per 8 pads, rounded up: the 13-pad
// group fills 0x580 to 0x5E7 and 0x38 to 0x3F.
constexpr GpioGroupInfo FULL_GROUPS[] = {
    Group(COMMUNITY_0, 0x20, 0xD0, 0x100, SmiNmi::Present, 0x90, 0x94, 0x400, 24),
    Group(COMMUNITY_0, 0x2C, 0xD4, 0x104, SmiNmi::Present, 0x98, 0x9C, 0x4C0, 24),
    Group(COMMUNITY_1, 0x20, 0xD0, 0x100, SmiNmi::Present, 0x90, 0x94, 0x400, 24),
    Group(COMMUNITY_1, 0x2C, 0xD4, 0x104, SmiNmi::Present, 0x98, 0x9C, 0x4C0, 24),
    Group(COMMUNITY_1, 0x38, 0xD8, 0x108, SmiNmi::Present, 0xA0, 0xA4, 0x580, 13),
    Group(COMMUNITY_1, 0x40, 0xDC, 0x10C, SmiNmi::Present, 0xA8, 0xAC, 0x5E8, 24),
    Group(COMMUNITY_1, 0x4C, 0xE0, 0x110, SmiNmi::Present, 0xB0, 0xB4, 0x6A8, 24),
    Group(COMMUNITY_1, 0x58, 0xE4, 0x114, SmiNmi::Present, 0xB8, 0xBC, 0x768, 24),
    Group(COMMUNITY_2, 0x20, 0xD0, 0x100, SmiNmi::Present, 0x90, 0x94, 0x400, 11),
    Group(COMMUNITY_3, 0x20, 0xD0, 0x100, SmiNmi::Absent, 0x90, 0x94, 0x400, 12),
};

constexpr uint32_t COMPACT_GROUP_COUNT = sizeof(COMPACT_GROUPS) / sizeof(COMPACT_GROUPS[0]);
constexpr uint32_t FULL_GROUP_COUNT = sizeof(FULL_GROUPS) / sizeof(FULL_GROUPS[0]);
// ConfigureGpioPads sizes its per-group array by GPIO_MAX_GROUPS, so a longer table would overrun
// it.
static_assert(FULL_GROUP_COUNT == GPIO_MAX_GROUPS && COMPACT_GROUP_COUNT <= GPIO_MAX_GROUPS);

const GpioGroupInfo* GetGpioGroupTable(uint32_t* groupCount) {
    if (GetPchFamily() != PCH_FAMILY_KNOWN) {
        *groupCount = 0;
        return nullptr;
    }
    if (GetPchSeries() == PCH_SERIES_COMPACT) {
        *groupCount = COMPACT_GROUP_COUNT;
        return COMPACT_GROUPS;
    }
    *groupCount = FULL_GROUP_COUNT;
    return FULL_GROUPS;
}

uint32_t GetFirstGpioGroupId() {
    return GetPchSeries() == PCH_SERIES_COMPACT ? GPIO_GROUP_ID_BASE_COMPACT
                                                : GPIO_GROUP_ID_BASE_FULL;
}

// Inclusive: 0x207 on the compact series, 0x109 otherwise.
uint32_t GetLastGpioGroupId() {
    return GetPchSeries() == PCH_SERIES_COMPACT
               ? GPIO_GROUP_ID_BASE_COMPACT + COMPACT_GROUP_COUNT - 1
               : GPIO_GROUP_ID_BASE_FULL + FULL_GROUP_COUNT - 1;
}
