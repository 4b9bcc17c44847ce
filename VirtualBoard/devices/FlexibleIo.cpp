#include "devices/FlexibleIo.h"

namespace vboard {

// Straps are fixed at power-on: software reads them and cannot change them.
FlexibleIo::FlexibleIo(uint32_t lanStrap) : RegisterBlock(FLEXIBLE_IO_SIZE) {
    Define(FLEXIBLE_IO_LAN_STRAP, 32, lanStrap);
}

} // namespace vboard
