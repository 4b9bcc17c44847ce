#include "core/HwAccess.h"
#include "gpio/BoardGpioTables.h"
#include "gpio/GpioGroups.h"
#include "pch/PchResources.h"

// Three 4-bit group indices, low nibble first: groups 6, 3 and 4 feed GPE0 double words 0, 1, 2.
constexpr uint32_t GPE_GROUP_MAP = 0x436;
constexpr uint32_t GPE_MAPPED_GROUP_IDS[] = {0x106, 0x103, 0x104};

constexpr uint32_t PWRM_GPIO_GPE_MAP = 0x120;
constexpr uint32_t PWRM_GPE_MAP_KEEP = 0xFFFFF000;
constexpr uint16_t COMMUNITY_MISC_CONFIG = 0x10;
constexpr uint32_t COMMUNITY_GPE_MAP_KEEP = 0xFFF000FF;
constexpr uint32_t COMMUNITY_GPE_MAP_SHIFT = 8;
constexpr uint8_t COMMUNITY_PORT_IDS[] = {0xAF, 0xAE, 0xAD, 0xAC};

// On a PCH of neither series the id range is the full series' but there are no groups, so the
// table is consulted too.
static bool MappedGroupsExist() {
    const uint32_t first = GetFirstGpioGroupId();
    const uint32_t last = GetLastGpioGroupId();
    uint32_t groupCount;
    GetGpioGroupTable(&groupCount);
    for (const uint32_t groupId : GPE_MAPPED_GROUP_IDS) {
        if (groupId < first || groupId > last || groupId - first >= groupCount) {
            return false;
        }
    }
    return true;
}

StatusCode MapGpioGroupsToGpe() {
    if (!MappedGroupsExist()) {
        return STATUS_INVALID_PARAMETER;
    }
    uint32_t pwrm;
    if (!StatusIsError(GetPwrmBase(&pwrm))) {
        MmioAndThenOr32(pwrm + PWRM_GPIO_GPE_MAP, PWRM_GPE_MAP_KEEP, GPE_GROUP_MAP);
    }
    for (const uint8_t portId : COMMUNITY_PORT_IDS) {
        PcrAndThenOr32(portId, COMMUNITY_MISC_CONFIG, COMMUNITY_GPE_MAP_KEEP,
                       GPE_GROUP_MAP << COMMUNITY_GPE_MAP_SHIFT);
    }
    return STATUS_SUCCESS;
}
