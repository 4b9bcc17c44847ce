// The board pad tables, selected by the board strap, and the GPIO-to-GPE group mapping.
#pragma once

#include "gpio/GpioPads.h"

extern const GpioBoardTable BoardGpioTableStrap0;
extern const GpioBoardTable BoardGpioTableStrapN;

StatusCode MapGpioGroupsToGpe();
