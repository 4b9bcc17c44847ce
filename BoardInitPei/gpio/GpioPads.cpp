#include "gpio/GpioPads.h"

#include "core/HwAccess.h"
#include "gpio/GpioGroups.h"
#include "gpio/GpioLock.h"
#include "gpio/GpioPadConfig.h"

constexpr uint32_t PAD_DW0_STRIDE = 8;
constexpr uint32_t PAD_DW1_OFFSET = 4;
constexpr uint32_t OWNERSHIP_BITS_PER_PAD = 4;
constexpr uint32_t OWNERSHIP_CODE_MASK = 0x3;
constexpr uint32_t OWNERSHIP_HOST = 0;
constexpr uint32_t STATUS_ALL = 0xFFFFFFFF;

// The compact series locks this pad's configuration once the table is applied.
constexpr uint32_t COMPACT_LOCKED_PAD = 0x0200000C;

struct PadModeOverride {
    uint32_t PadId;
    uint32_t PadMode; // the row's PadMode field value that asks for the override
};

// Pads that a row may put in native mode 1 only when the host does not own them; a host-owned one
// stays a GPIO. The list keeps pads in groups of four sharing one function, and the first pad of
// each group stands for the whole group.
constexpr uint32_t PAD_MODE_OVERRIDE_GROUP = 4;
constexpr PadModeOverride FULL_PAD_MODE_OVERRIDES[] = {
    {0x0101000F, 3}, {0x01010010, 3}, {0x01010011, 3}, {0x01010012, 3},
    {0x01010013, 3}, {0x01010014, 3}, {0x01010015, 3}, {0x01010016, 3},
};
constexpr PadModeOverride COMPACT_PAD_MODE_OVERRIDES[] = {
    {0x0201000F, 3}, {0x02010010, 3}, {0x02010011, 3}, {0x02010012, 3},
    {0x02010013, 3}, {0x02010014, 3}, {0x02010015, 3}, {0x02010016, 3},
};

// Pads whose reset configuration is forced to 0 (the resume-well reset) when a row puts them in
// native mode 1 and the host owns them.
constexpr PadModeOverride FULL_RESET_OVERRIDES[] = {
    {0x01040004, 3}, {0x01040005, 3}, {0x01040006, 3}, {0x01050005, 3},
    {0x01050006, 3}, {0x01050007, 3}, {0x01050008, 3}, {0x01050009, 3},
};
constexpr PadModeOverride COMPACT_RESET_OVERRIDES[] = {
    {0x02040004, 3},
    {0x02040005, 3},
    {0x02040006, 3},
};

struct OverrideList {
    const PadModeOverride* Pairs;
    uint32_t Count;
    uint32_t Stride; // only every Stride-th pair is compared
};

struct SeriesOverrides {
    OverrideList PadMode;
    OverrideList Reset;
};

constexpr SeriesOverrides FULL_OVERRIDES = {
    {FULL_PAD_MODE_OVERRIDES, sizeof(FULL_PAD_MODE_OVERRIDES) / sizeof(PadModeOverride),
     PAD_MODE_OVERRIDE_GROUP},
    {FULL_RESET_OVERRIDES, sizeof(FULL_RESET_OVERRIDES) / sizeof(PadModeOverride), 1},
};
constexpr SeriesOverrides COMPACT_OVERRIDES = {
    {COMPACT_PAD_MODE_OVERRIDES, sizeof(COMPACT_PAD_MODE_OVERRIDES) / sizeof(PadModeOverride),
     PAD_MODE_OVERRIDE_GROUP},
    {COMPACT_RESET_OVERRIDES, sizeof(COMPACT_RESET_OVERRIDES) / sizeof(PadModeOverride), 1},
};

// What the table asks of each group's per-group registers, gathered over all its rows.
struct GroupAccumulator {
    uint32_t HostOwnershipMask;
    uint32_t HostOwnershipValue;
    uint32_t GpeEnableMask;
    uint32_t GpeEnableValue;
    uint32_t ConfigLock;
    uint32_t OutputLock;
};

static bool Listed(const OverrideList& list, uint32_t padId, uint32_t padMode) {
    for (uint32_t i = 0; i < list.Count; i += list.Stride) {
        if (list.Pairs[i].PadId == padId && list.Pairs[i].PadMode == padMode) {
            return true;
        }
    }
    return false;
}

static bool HostOwnsPad(uint32_t padId) {
    uint32_t ownership = 0;
    return !StatusIsError(GetPadOwnership(padId, &ownership)) && ownership == OWNERSHIP_HOST;
}

// Writes (old AND NOT mask) OR value.
static void UpdateRegister(const GpioGroupInfo& group, uint32_t offset, uint32_t mask,
                           uint32_t value) {
    // Every register offset of the group tables is aligned: the write is never refused.
    (void)PcrAndThenOr32(static_cast<uint8_t>(group.PortId), static_cast<uint16_t>(offset), ~mask,
                         value);
}

static void ProgramPad(const GpioGroupInfo& group, const GpioPadEntry& row,
                       const SeriesOverrides& overrides) {
    GpioPadUpdate update = DecodePadConfig(row.PadConfig, row.PadConfigExt);
    const uint32_t padMode = row.PadConfig & PAD_CONFIG_PAD_MODE;
    if (Listed(overrides.PadMode, row.PadId, padMode) && HostOwnsPad(row.PadId)) {
        update.Dw0Mask |= PAD_DW0_PAD_MODE;
        update.Dw0Value &= ~PAD_DW0_PAD_MODE;
    }
    if (Listed(overrides.Reset, row.PadId, padMode) && HostOwnsPad(row.PadId)) {
        update.Dw0Mask |= PAD_DW0_RESET_CONFIG;
        update.Dw0Value &= ~PAD_DW0_RESET_CONFIG;
    }
    const uint32_t dw0 = group.PadConfigOffset + GpioPadNumber(row.PadId) * PAD_DW0_STRIDE;
    UpdateRegister(group, dw0, update.Dw0Mask, update.Dw0Value);
    UpdateRegister(group, dw0 + PAD_DW1_OFFSET, update.Dw1Mask, update.Dw1Value);
}

static void Accumulate(GroupAccumulator& group, const GpioPadEntry& row) {
    const uint32_t bit = 1u << GpioPadNumber(row.PadId);
    const auto take = [&](uint32_t word, uint32_t flag) { return (word & flag) != 0 ? bit : 0; };
    group.HostOwnershipMask |= take(row.PadConfig, PAD_CONFIG_HOST_OWNERSHIP_MASK);
    group.HostOwnershipValue |= take(row.PadConfig, PAD_CONFIG_HOST_OWNERSHIP_VALUE);
    group.GpeEnableMask |= take(row.PadConfig, PAD_CONFIG_GPE_ENABLE_MASK);
    group.GpeEnableValue |= take(row.PadConfig, PAD_CONFIG_GPE_ENABLE_VALUE);
    group.ConfigLock |= take(row.PadConfigExt, PAD_CONFIG_EXT_CONFIG_LOCK);
    group.OutputLock |= take(row.PadConfigExt, PAD_CONFIG_EXT_OUTPUT_LOCK);
}

// Every group is written, including those no row named (with their own values).
static void ProgramGroups(const GpioGroupInfo* groups, uint32_t groupCount, uint32_t firstGroupId,
                          const GroupAccumulator* accumulators) {
    for (uint32_t index = 0; index < groupCount; ++index) {
        const GpioGroupInfo& group = groups[index];
        const GroupAccumulator& wanted = accumulators[index];
        if (group.HostOwnershipOffset != GPIO_REGISTER_ABSENT) {
            UpdateRegister(group, group.HostOwnershipOffset, wanted.HostOwnershipMask,
                           wanted.HostOwnershipValue);
        }
        if (group.GpeEnableOffset != GPIO_REGISTER_ABSENT) {
            UpdateRegister(group, group.GpeEnableOffset, wanted.GpeEnableMask,
                           wanted.GpeEnableValue);
        }
        // A lock that fails leaves its pads programmed but unlocked; the table still counts as
        // applied, and a later stage may lock them.
        if (wanted.ConfigLock != 0) {
            (void)LockGpioPads(GpioLockKind::Configuration, firstGroupId + index, wanted.ConfigLock,
                               0, false);
        }
        if (wanted.OutputLock != 0) {
            (void)LockGpioPads(GpioLockKind::Output, firstGroupId + index, wanted.OutputLock, 0,
                               false);
        }
    }
}

StatusCode ConfigureGpioPads(const GpioBoardTable& table) {
    GroupAccumulator accumulators[GPIO_MAX_GROUPS] = {};
    uint32_t groupCount;
    const GpioGroupInfo* groups = GetGpioGroupTable(&groupCount);
    const uint32_t firstGroupId = GetFirstGpioGroupId();
    const bool compact = firstGroupId == GPIO_GROUP_ID_BASE_COMPACT;
    const SeriesOverrides& overrides = compact ? COMPACT_OVERRIDES : FULL_OVERRIDES;

    for (const GpioPadEntry& row : table.Rows) {
        if (GpioPadGroupIndex(row.PadId) >= GPIO_MAX_GROUPS) {
            continue;
        }
        const uint32_t groupId = GpioPadGroupId(row.PadId);
        if (groupId < firstGroupId || groupId >= firstGroupId + groupCount) {
            return STATUS_INVALID_PARAMETER;
        }
        const uint32_t index = groupId - firstGroupId;
        if (GpioPadNumber(row.PadId) >= groups[index].PadCount) {
            return STATUS_INVALID_PARAMETER;
        }
        ProgramPad(groups[index], row, overrides);
        Accumulate(accumulators[index], row);
    }

    if (compact && HostOwnsPad(COMPACT_LOCKED_PAD)) {
        (void)LockGpioPads(GpioLockKind::Configuration, 0, 0, COMPACT_LOCKED_PAD, true); // as below
    }
    ProgramGroups(groups, groupCount, firstGroupId, accumulators);
    return STATUS_SUCCESS;
}

StatusCode GetPadOwnership(uint32_t padId, uint32_t* ownership) {
    uint32_t groupCount;
    const GpioGroupInfo* groups = GetGpioGroupTable(&groupCount);
    const uint32_t index = GpioPadGroupIndex(padId);
    const uint32_t pad = GpioPadNumber(padId);
    if (index >= groupCount || pad >= groups[index].PadCount) {
        return STATUS_INVALID_PARAMETER;
    }
    const uint32_t offset =
        groups[index].PadOwnershipOffset + (pad / GPIO_PADS_PER_OWNERSHIP_REGISTER) * 4;
    uint32_t value = 0;
    (void)PcrRead32(static_cast<uint8_t>(groups[index].PortId), // aligned: never refused
                    static_cast<uint16_t>(offset), &value);
    *ownership = (value >> ((pad % GPIO_PADS_PER_OWNERSHIP_REGISTER) * OWNERSHIP_BITS_PER_PAD)) &
                 OWNERSHIP_CODE_MASK;
    return STATUS_SUCCESS;
}

// The group table spans exactly the group ids from the first to the last; a PCH of neither
// series has no groups and nothing is written.
StatusCode ClearGpioEventStatus() {
    uint32_t groupCount;
    const GpioGroupInfo* groups = GetGpioGroupTable(&groupCount);
    for (uint32_t index = 0; index < groupCount; ++index) {
        const GpioGroupInfo& group = groups[index];
        const uint32_t statusOffsets[] = {group.InterruptStatusOffset, group.GpeStatusOffset,
                                          group.SmiStatusOffset, group.NmiStatusOffset};
        for (const uint32_t offset : statusOffsets) {
            if (offset != GPIO_REGISTER_ABSENT) {
                (void)PcrWrite(static_cast<uint8_t>(group.PortId), // aligned: never refused
                               static_cast<uint16_t>(offset), 4, STATUS_ALL);
            }
        }
    }
    return STATUS_SUCCESS;
}
