// Locking pads' configuration or output state. The lock registers take writes only as sideband
// messages through the P2SB, not through the sideband window.
#pragma once

#include "pi/PiTypes.h"

enum class GpioLockKind : uint32_t {
    Configuration = 4,
    Output = 5,
};

// With `singlePad`, locks the one pad `padId` (`groupId` and `padMask` unused); otherwise the pads
// of `padMask` in group `groupId`. STATUS_INVALID_PARAMETER for a group or pad the PCH lacks,
// STATUS_DEVICE_ERROR when the message fails.
[[nodiscard]] StatusCode LockGpioPads(GpioLockKind kind, uint32_t groupId, uint32_t padMask,
                                      uint32_t padId, bool singlePad);
