#include "core/BitField.h"
#include "core/HwAccess.h"
#include "gpio/BoardGpioTables.h"
#include "gpio/GpioGroups.h"
#include "pch/PchResources.h"

// Three 4-bit group indices, low nibble first: groups 6, 3 and 4 feed GPE0 double words 0, 1, 2.
constexpr uint32_t GPE_GROUP_MAP = 0x436;
constexpr uint32_t GPE_MAPPED_GROUP_IDS[] = {0x106, 0x103, 0x104};

// The map's place in the PMC's GPIO-to-GPE register and in each community's miscellaneous
// configuration.
constexpr uint32_t PWRM_GPIO_GPE_MAP = 0x120;
constexpr BitField PWRM_GPE_MAP{11, 0};
constexpr uint16_t COMMUNITY_MISC_CONFIG = 0x10;
constexpr BitField COMMUNITY_GPE_MAP{19, 8};
static_assert(~PWRM_GPE_MAP.Mask() == 0xFFFFFFFFFFFFF000 &&
              ~COMMUNITY_GPE_MAP.Mask() == 0xFFFFFFFFFFF000FF);
// The communities in the order their maps are written.
constexpr uint8_t COMMUNITY_PORT_IDS[] = {GPIO_COMMUNITY_0_PORT, GPIO_COMMUNITY_1_PORT,
                                          GPIO_COMMUNITY_3_PORT, GPIO_COMMUNITY_2_PORT};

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
        MmioAndThenOr32(pwrm + PWRM_GPIO_GPE_MAP, static_cast<uint32_t>(~PWRM_GPE_MAP.Mask()),
                        static_cast<uint32_t>(PWRM_GPE_MAP.Value(GPE_GROUP_MAP)));
    }
    for (const uint8_t portId : COMMUNITY_PORT_IDS) {
        (void)PcrAndThenOr32(portId, COMMUNITY_MISC_CONFIG, // aligned: never refused
                             static_cast<uint32_t>(~COMMUNITY_GPE_MAP.Mask()),
                             static_cast<uint32_t>(COMMUNITY_GPE_MAP.Value(GPE_GROUP_MAP)));
    }
    return STATUS_SUCCESS;
}
