// TcoTimeoutHob: tells later phases whether the last boot ended in a TCO second time-out (the
// watchdog reset the platform). GUID-extension HOB with 4 data bytes.
#pragma once

#include "pi/PiTypes.h"

struct [[gnu::packed]] TcoTimeoutHobData {
    uint8_t SecondTimeoutStatus; // 1: the second time-out status was set at entry
    uint8_t Reserved[3];         // not written
};
static_assert(offsetof(TcoTimeoutHobData, SecondTimeoutStatus) == 0);
static_assert(offsetof(TcoTimeoutHobData, Reserved) == 1);
static_assert(sizeof(TcoTimeoutHobData) == 4);
