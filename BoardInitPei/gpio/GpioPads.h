// GPIO pad programming from board tables of GpioPadEntry rows.
#pragma once

#include "pi/PiTypes.h"

// One row of a board pad table.
struct [[gnu::packed]] GpioPadEntry {
    uint32_t PadId; // bits 31:16 group id, bits 15:0 pad number within the group
    uint32_t PadConfig;
    uint32_t PadConfigExt;
};
static_assert(sizeof(GpioPadEntry) == 12);
static_assert(offsetof(GpioPadEntry, PadId) == 0);
static_assert(offsetof(GpioPadEntry, PadConfig) == 4);
static_assert(offsetof(GpioPadEntry, PadConfigExt) == 8);

inline constexpr uint32_t GPIO_BOARD_TABLE_ROWS = 192;

// A whole board table; a struct rather than a bare array so that a table can be built by a
// constexpr function.
struct GpioBoardTable {
    GpioPadEntry Rows[GPIO_BOARD_TABLE_ROWS];
};
static_assert(sizeof(GpioBoardTable) == GPIO_BOARD_TABLE_ROWS * sizeof(GpioPadEntry));

// Programs the rows in order, then the per-group ownership, GPE-enable and lock registers.
// A row naming a group or pad the running PCH does not have stops it with
// STATUS_INVALID_PARAMETER; the rows before stay programmed, the per-group registers are not
// written. Rows whose group-index byte is 10 or more are empty and skipped.
[[nodiscard]] StatusCode ConfigureGpioPads(const GpioBoardTable& table);
// Clears every group's interrupt, GPE, SMI and NMI status (those the group has).
[[nodiscard]] StatusCode ClearGpioEventStatus();
// The pad's 2-bit ownership code (0: the host owns it).
[[nodiscard]] StatusCode GetPadOwnership(uint32_t padId, uint32_t* ownership);
