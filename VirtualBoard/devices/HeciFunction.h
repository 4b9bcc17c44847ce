// A host-interface (HECI) function of the management engine at bus 0 device 22, and the register
// block its memory BAR decodes while memory space is enabled and the function is not hidden.
//
// BAR 0x10 is a 64-bit non-prefetchable memory BAR of 4 KiB: bits 11:4 read 0 and bits 3:0 read
// the type 0x4, so the module's write of 0xFED1A001 reads back as 0xFED1A004 with the upper half
// (0x14) 0. A base above 4 GiB is out of the 32-bit processor's reach and decodes nowhere.
// Register 0xA0 reads 0 unless a test sets it: non-zero, the engine keeps the function awake.
//
// Of the register block only the idle (D0i3) control register at 0x800 is modelled: bit 2 the idle
// request, bit 0 busy. The function powers on idle (the engine leaves its host interfaces in D0i3
// until firmware brings them out) and busy; after power-on and after every write the busy bit
// reads set for the scenario's number of reads, or for ever.
#pragma once

#include "devices/DecodeWindow.h"
#include "devices/PciConfigSpace.h"
#include "devices/RegisterBlock.h"

#include <cstdint>
#include <optional>

namespace vboard {

inline constexpr uint8_t ME_DEVICE = 22;
inline constexpr uint32_t HECI_BAR_SIZE = 0x1000;
inline constexpr uint32_t HECI_IDLE_BLOCK = 0xA0;
inline constexpr uint32_t HECI_D0I3_CONTROL = 0x800;
inline constexpr uint32_t HECI_D0I3_BUSY = 1u << 0;
inline constexpr uint32_t HECI_D0I3_IDLE_REQUEST = 1u << 2;
// A busy bit that never clears.
inline constexpr int32_t HECI_BUSY_FOREVER = -1;

// The BAR's register block: the idle control register and its busy bit.
class HeciRegisters : public RegisterBlock {
public:
    explicit HeciRegisters(int32_t busyReads);

    uint64_t MmioRead(uint32_t offset, unsigned width) override;
    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;

    bool IdleRequested() const {
        return (Get(HECI_D0I3_CONTROL, 32) & HECI_D0I3_IDLE_REQUEST) != 0;
    }

private:
    int32_t busyReads_;
    int32_t busyLeft_;
};

class HeciFunction : public PciConfigSpace {
public:
    HeciFunction(uint16_t deviceId, uint8_t revisionId, int32_t busyReads = 0);

    void Attach(Bus& bus);
    // A hidden function decodes neither its configuration space (the owner unmaps it) nor its BAR.
    void SetHidden(bool hidden);
    HeciRegisters& Registers() { return registers_; }
    // Where the BAR decodes now; empty while memory space is off or the BAR is unassigned.
    std::optional<uint32_t> RegistersBase() const { return window_.Base(); }

private:
    void PlaceRegisters();

    HeciRegisters registers_;
    MmioDecodeWindow window_;
    bool hidden_ = false;
};

} // namespace vboard
