// Boot-mode determination: from the sleep state, power loss, a pending capsule and "BootState".
#pragma once

#include "pi/PiServices.h"

// Decides the boot mode, sets it and announces it; always succeeds.
[[nodiscard]] StatusCode DetermineBootMode();
// True, with the PM1 control sleep-type field (SLEEP_TYPE_S3...), when the platform woke from
// a sleep state without a power failure since. After a power failure it clears the wake status
// and the sleep type instead.
bool ReadWakeSleepType(uint32_t* sleepType);
// Replaces the mode by the candidate when the candidate ranks higher; not found when either is
// not a ranked mode.
[[nodiscard]] StatusCode UpdateBootMode(BootMode* mode, BootMode candidate);
// True when "BootState" says the last boot completed and no chassis intrusion was seen; an
// intrusion is acknowledged.
bool IsBootStateClean();
// Lets a pending capsule and a clean boot state rank against the mode, sets the result and
// installs the boot-mode PPIs.
[[nodiscard]] StatusCode FinalizeBootMode(PeiServices* services);
