/*
 * Ranks boot modes by their position in one table, where a lower index wins.
 */
#include "bootmode/BootMode.h"

// Highest priority first. 0x80 has no PI name; the manufacturing mode is not ranked at all.
constexpr BootMode BOOT_MODE_PRIORITY[] = {
    BOOT_IN_RECOVERY_MODE,
    BOOT_WITH_DEFAULT_SETTINGS,
    BOOT_ON_FLASH_UPDATE,
    BOOT_ON_S2_RESUME,
    BOOT_ON_S3_RESUME,
    BOOT_ON_S4_RESUME,
    BOOT_WITH_MINIMAL_CONFIGURATION,
    BOOT_ASSUMING_NO_CONFIGURATION_CHANGES,
    BOOT_WITH_FULL_CONFIGURATION_PLUS_DIAGNOSTICS,
    BOOT_WITH_FULL_CONFIGURATION,
    BOOT_ON_S5_RESUME,
    0x80,
};
constexpr uint32_t BOOT_MODE_COUNT = sizeof(BOOT_MODE_PRIORITY) / sizeof(BOOT_MODE_PRIORITY[0]);

// Returns BOOT_MODE_COUNT, one past the last valid index, for a mode not in the table.
static uint32_t PriorityIndex(BootMode mode) {
    uint32_t index = 0;
    while (index < BOOT_MODE_COUNT && BOOT_MODE_PRIORITY[index] != mode) {
        ++index;
    }
    return index;
}

StatusCode UpdateBootMode(BootMode* mode, BootMode candidate) {
    const uint32_t current = PriorityIndex(*mode);
    if (current == BOOT_MODE_COUNT) {
        return STATUS_NOT_FOUND;
    }
    const uint32_t offered = PriorityIndex(candidate);
    if (offered == BOOT_MODE_COUNT) {
        return STATUS_NOT_FOUND;
    }
    // A tie changes nothing. A flash update (index 2) replaces an S3 resume (index 4), while an S5
    // resume (index 10) gives way even to a full configuration (index 9).
    if (offered < current) {
        *mode = candidate;
    }
    return STATUS_SUCCESS;
}
