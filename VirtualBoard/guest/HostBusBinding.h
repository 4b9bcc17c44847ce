// Binds the host build of the module to a board's bus: while a ScopedHostBus lives, the module's
// hardware primitives (core/HostBus.h) reach that bus. A primitive called with nothing bound is
// a board bug and throws std::logic_error. A memory access below the device window that no model
// decodes is the module's defect and throws GuestDefect naming the primitive, as the image does.
#pragma once

#include "bus/Bus.h"

#include <cstdint>

namespace vboard {

// What SIDT returns to the module: the foundation keeps its services pointer below the base.
struct Idtr {
    uint16_t limit = 0;
    uint32_t base = 0;
};

class ScopedHostBus {
public:
    // One binding at a time: binding while another is live throws std::logic_error.
    ScopedHostBus(Bus& bus, Idtr idtr);
    ~ScopedHostBus();
    ScopedHostBus(const ScopedHostBus&) = delete;
    ScopedHostBus& operator=(const ScopedHostBus&) = delete;
};

} // namespace vboard
