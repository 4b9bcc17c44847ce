// The test guest's entry point: returns the address of routine `index`. Referencing every
// routine from the entry keeps the linker from discarding any.
#include "CountedRoutines.h"
#include "FaultyRoutines.h"
#include "Routines.h"

namespace {

using Routine = const void*;

// A routine's position here is the index callers pass to the entry, so a new row inserted in the
// middle shifts every routine after it. HardwareSequence is 0, Recurse is 9 and RdRandThenNops is
// 19.
const Routine ROUTINES[] = {
    reinterpret_cast<Routine>(&guest::HardwareSequence),
    reinterpret_cast<Routine>(&guest::ProcessorState),
    reinterpret_cast<Routine>(&guest::CountRdRandFailures),
    reinterpret_cast<Routine>(&guest::PollPort),
    reinterpret_cast<Routine>(&guest::CallService),
    reinterpret_cast<Routine>(&guest::CallWithEightArguments),
    reinterpret_cast<Routine>(&guest::Relay),
    reinterpret_cast<Routine>(&guest::Scale64),
    reinterpret_cast<Routine>(&guest::HiddenRdtscBytes),
    reinterpret_cast<Routine>(&guest::Recurse),
    reinterpret_cast<Routine>(&guest::WriteOwnFlash),
    reinterpret_cast<Routine>(&guest::ReadMemory),
    reinterpret_cast<Routine>(&guest::WriteMemory),
    reinterpret_cast<Routine>(&guest::CallAddress),
    reinterpret_cast<Routine>(&guest::SpinUntilSet),
    reinterpret_cast<Routine>(&guest::InvalidInstruction),
    reinterpret_cast<Routine>(&guest::Divide),
    reinterpret_cast<Routine>(&guest::Halt),
    reinterpret_cast<Routine>(&guest::TscThenNops),
    reinterpret_cast<Routine>(&guest::RdRandThenNops),
};

} // namespace

// C linkage keeps the exported name free of C++ type decoration.
extern "C" uint32_t ImageTestGuestEntry(uint32_t index) {
    // The bound is derived from the table, so it follows added rows: with twenty, index 19 is the
    // last valid one and 20 returns 0 instead of reading past the end.
    return index < sizeof ROUTINES / sizeof ROUTINES[0]
               ? reinterpret_cast<uint32_t>(ROUTINES[index])
               : 0;
}
