// The board product name from the IPMI FRU EEPROM: the common header's board area offset, the
// manufacturer field to skip, then the product name field.
#pragma once

#include "identification/BoardNameTable.h"

// Places the SMBus host controller at FRU_SMBUS_IO_BASE, reads the name into `name` (a zeroed
// FRU_NAME_BUFFER_SIZE buffer; longer names are cut, the rest stays zero) and takes the
// controller down again. STATUS_NOT_FOUND when the header cannot be read or names no board area;
// otherwise the status of the name read. Offsets wrap at 256 as the EEPROM's own counter does.
[[nodiscard]] StatusCode ReadFruProductName(uint8_t* name);
