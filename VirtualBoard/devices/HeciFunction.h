// A host-interface (HECI) function of the management engine at bus 0 device 22, and the register
// block its memory BAR decodes while memory space is enabled.
//
// BAR 0x10 is a 64-bit non-prefetchable memory BAR of 4 KiB: bits 11:4 read 0 and bits 3:0 read
// the type 0x4, so the module's write of 0xFED1A001 reads back as 0xFED1A004 with the upper half
// (0x14) 0. A base above 4 GiB is out of the 32-bit processor's reach and decodes nowhere.
//
// Of the register block only the D0i3 control register is modelled: the idle request (bit 2)
// is stored and the engine never reports busy (bit 0).
#pragma once

#include "devices/DecodeWindow.h"
#include "devices/PciConfigSpace.h"
#include "devices/RegisterBlock.h"

#include <cstdint>
#include <optional>

namespace vboard {

inline constexpr uint8_t ME_DEVICE = 22;
inline constexpr uint32_t HECI_BAR_SIZE = 0x1000;
inline constexpr uint32_t HECI_BAR_TYPE_64BIT = 0x4;
inline constexpr uint32_t HECI_D0I3_CONTROL = 0x800;
inline constexpr uint32_t HECI_D0I3_IDLE_REQUEST = 1u << 2;

class HeciFunction : public PciConfigSpace {
public:
    HeciFunction(uint16_t deviceId, uint8_t revisionId);

    void Attach(Bus& bus, uint8_t function);
    RegisterBlock& Registers() { return registers_; }
    // Where the BAR decodes now; empty while memory space is off or the BAR is unassigned.
    std::optional<uint32_t> RegistersBase() const { return window_.Base(); }

private:
    void PlaceRegisters();

    RegisterBlock registers_{HECI_BAR_SIZE};
    MmioDecodeWindow window_;
};

} // namespace vboard
