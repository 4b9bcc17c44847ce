// The memory-code stand-in: after the module's main sequence it plays the outside silicon code
// that consumes the policies. First the PCH initialisation programs the SMBus controller from
// PchPolicy (I/O base, I/O space and host enable), as the real one does before memory training;
// then the memory code locates MemoryPolicyPpi, finds its blocks through the header's offset
// table and calls every one of the 44 services of MemoryInitCallbacks through the addresses in
// block 5, with the IA-32 calling convention and a context area of its own. It reads each
// populated SPD slot in mode 1 and in mode 0, reports checkpoints (with its debug hook at block
// 5 +0xDC when the scenario asks), uses each mailbox, reads the RTC and CMOS and toggles the DRAM
// reset level, and checks every result against the virtual hardware. Its last step is where it
// hands permanent memory to the foundation.
#pragma once

#include "bus/Bus.h"
#include "devices/BoardModels.h"
#include "foundation/PeiFoundation.h"
#include "guest/Guest.h"
#include "memorycode/MemoryCodeRecord.h"
#include "scenario/Scenario.h"

namespace vboard {

// Guest RAM of the stand-in: its context area, SPD buffers, range tables and out arguments.
inline constexpr std::string_view MEMORY_CODE_REGION = "memory-code";
inline constexpr uint32_t MEMORY_CODE_BASE = 0x00600000;
inline constexpr uint32_t MEMORY_CODE_SIZE = 0x00010000;

// Runs the stand-in once, filling `record` as it goes (so a run that a guest fault or a reset
// ends keeps what it found). Throws what ends a boot.
void RunMemoryCode(Guest& guest, Bus& bus, BoardModels& models, PeiFoundation& foundation,
                   const Scenario& scenario, MemoryInitObservations& record);

} // namespace vboard
