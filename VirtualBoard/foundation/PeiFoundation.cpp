/*
 * Assembles the foundation's parts in guest memory and tells who is behind a request: the
 * innermost running notification, else the caller set from outside.
 */
#include "foundation/PeiFoundation.h"

#include "pi/Guids.h"
#include "scenario/PiNames.h"

namespace vboard {

// The members build on one another in declaration order: the services table must exist before
// ppis_ can take its pointer. AddServiceEntries may run before ppis_, hobs_ and pool_ exist
// because its entries only capture this for later calls.
PeiFoundation::PeiFoundation(Guest& guest, const Scenario& scenario, const FoundationMemory& memory)
    : guest_(guest), tables_(guest, memory.tablesBase, memory.tablesSize),
      addresses_(BuildServicesTable(tables_, AddServiceEntries())),
      ppis_(guest, addresses_.pointer, defects_),
      hobs_(guest, memory.peiMemoryBase, memory.peiMemoryBase + memory.peiMemorySize,
            memory.peiMemoryBase + memory.hobCapacity, scenario.bootMode,
            scenario.faults.failCreateHob),
      pool_(guest, memory.peiMemoryBase + memory.hobCapacity,
            memory.peiMemorySize - memory.hobCapacity, scenario.faults),
      volumes_(guest, defects_), bootMode_(scenario.bootMode) {
    for (const ScenarioHob& hob : scenario.hobs) {
        hobs_.AddGuidHob(hob.guid, hob.data);
    }
    // The permanent-memory PPI has no interface.
    permanentMemoryList_ = PlacePpiList(tables_, PERMANENT_MEMORY_INSTALLED_PPI_GUID, 0);
}

std::string PeiFoundation::During() const {
    const std::optional<Guid> notification = ppis_.Running();
    if (!notification) {
        return caller_;
    }
    const std::string_view name = GuidName(*notification);
    return "the notification on " + (name.empty() ? FormatGuid(*notification) : std::string(name));
}

FoundationRequests PeiFoundation::Requests() const {
    return {allocations_, hobRequests_, lookups_, ppis_.NeverNotified()};
}

// With false the record is credited to the board. Callbacks waiting for the PPI run before this
// returns.
StatusCode PeiFoundation::InstallPermanentMemoryPpi() {
    return ppis_.Install(permanentMemoryList_, false);
}

} // namespace vboard
