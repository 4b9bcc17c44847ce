// The board pad tables, selected by the board strap, and the GPIO-to-GPE group mapping.
//
// Both tables are for the full PCH series (group ids 0x100 to 0x109): on the compact series
// ConfigureGpioPads rejects their first row and programs nothing. Neither locks a pad.
#pragma once

#include "gpio/GpioPads.h"

extern const GpioBoardTable BoardGpioTableStrap0;
extern const GpioBoardTable BoardGpioTableStrapN;

// Routes GPIO groups 6, 3 and 4 to the GPE0 double words, in the PMC and in every community.
// STATUS_INVALID_PARAMETER, with nothing written, when the PCH lacks those groups.
[[nodiscard]] StatusCode MapGpioGroupsToGpe();
