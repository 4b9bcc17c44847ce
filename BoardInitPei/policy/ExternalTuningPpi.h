// The external tuning PPI of another module, which the PCH policy update calls when the built-in
// settings ask for it. Only its function at offset 0x20 is used: (the PPI, 1, two 32-bit outputs).
#pragma once

#include "pi/PiTypes.h"

inline constexpr uint32_t EXTERNAL_TUNING_REQUEST = 1;

struct ExternalTuningPpi {
    const void* Entries[8];
    StatusCode (*Tune)(const ExternalTuningPpi* self, uint32_t request, uint32_t* first,
                       uint32_t* second);
};
static_assert(offsetof(ExternalTuningPpi, Tune) == 0x20);
