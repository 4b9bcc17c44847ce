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

using GpioBoardTable = GpioPadEntry[GPIO_BOARD_TABLE_ROWS];

StatusCode ConfigureGpioPads(const GpioBoardTable& table);
StatusCode ClearGpioEventStatus();
