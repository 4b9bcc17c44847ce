// Booting one scenario on a backend and keeping what comparing two boots needs: the boot's
// record, its trace and digest, and how its addresses read once normalised (a code address as the
// function it names, a pool address as its pool offset).
#pragma once

#include "Board.h"
#include "BootRecord.h"
#include "MemoryMap.h"
#include "ReusableBoard.h"
#include "bus/Trace.h"
#include "devices/BoardModels.h"
#include "guest/Guest.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vboard {

// The pool fills PEI memory above the HOB list: an address past it is no pool address, however
// close it lies (on the host backend the board's other buffers may follow PEI memory).
inline constexpr uint32_t PEI_POOL_SIZE = PEI_MEMORY_SIZE - HOB_LIST_CAPACITY;

struct Booted {
    BootRecord record;
    std::vector<TraceRecord> trace; // the records the trace kept (see Trace's capacity)
    uint64_t digest = 0;            // over every record, kept or not
    // A PPI descriptor's or interface's address: the function it names, "pool+N", or
    // "module data".
    std::function<std::string(uint32_t)> normalise;
};

using GuestMaker = std::function<std::unique_ptr<Guest>(Bus&)>;
// A guest the caller keeps for several boots (ModuleImageGuests hands them out), ready for a new
// boot on the board's bus.
using GuestFor = std::function<Guest&(Bus&)>;
// Adjusts the board's models before the module runs (wake status, power loss...).
using PowerOn = std::function<void(BoardModels&)>;

// Each boot builds its own board and guest: image boots on several threads share nothing (one
// emulator engine each). Host-build guests share the process's pool of service entries
// (guest/ServiceThunks.h), about three boots' worth: run host boots one at a time.
Booted BootWith(const Scenario& scenario, const GuestMaker& make, const PowerOn& powerOn = {});
Booted BootOnGuest(const Scenario& scenario, const GuestFor& guestFor, const PowerOn& powerOn = {});
Booted BootOnHost(const Scenario& scenario, const PowerOn& powerOn = {});
// The same boot on `reusable`'s board reset for `scenario` and its restarted guest, for callers
// that boot many scenarios (a differential fuzz target): no board or guest is built.
Booted BootOnHost(ReusableBoard& reusable, const Scenario& scenario, const PowerOn& powerOn = {});
// The boot `record` that `board` has just made on `guest`, with what comparing it needs: the
// board's trace and digest, and the names of the record's PPI addresses.
Booted BootedOf(BootRecord record, Board& board, const Guest& guest);
// The XIP copy for `base` from the image build's outputs in `imageDir`.
Booted BootOnImageIn(const Scenario& scenario, const std::string& imageDir, uint32_t base,
                     const PowerOn& powerOn = {});

} // namespace vboard
