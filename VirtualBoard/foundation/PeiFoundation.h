// The PEI foundation of the virtual board. Everything the module sees lives in guest memory and
// is reached through the services table; the board drives the same database from outside (the
// other modules' PPIs, permanent memory).
//
// The firmware-volume services search the volumes the board placed in guest flash.
#pragma once

#include "foundation/DefectLog.h"
#include "foundation/FirmwareVolumeSearch.h"
#include "foundation/GuestArena.h"
#include "foundation/HobList.h"
#include "foundation/PeiPool.h"
#include "foundation/PpiDatabase.h"
#include "foundation/ServicesTable.h"
#include "guest/Guest.h"
#include "scenario/Scenario.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vboard {

// Guest RAM the foundation works in, already mapped.
struct FoundationMemory {
    uint32_t tablesBase = 0; // services table, IDT, the board's descriptors and interfaces
    uint32_t tablesSize = 0;
    uint32_t peiMemoryBase = 0; // HOB list from the bottom, pool above it
    uint32_t peiMemorySize = 0;
    uint32_t hobCapacity = 0;
};

class PeiFoundation {
public:
    // Builds the services table and IDT, the HOB list (hand-off HOB, then the scenario's GUID
    // HOBs) and the pool.
    PeiFoundation(Guest& guest, const Scenario& scenario, const FoundationMemory& memory);
    PeiFoundation(const PeiFoundation&) = delete;
    PeiFoundation& operator=(const PeiFoundation&) = delete;

    Guest& guest() { return guest_; }
    GuestArena& tables() { return tables_; }
    PpiDatabase& ppis() { return ppis_; }
    HobList& hobs() { return hobs_; }
    PeiPool& pool() { return pool_; }
    DefectLog& defects() { return defects_; }
    FirmwareVolumeSearch& volumes() { return volumes_; }

    // What every service takes first: the address of the cell that holds the table's address.
    uint32_t ServicesPointer() const { return addresses_.pointer; }
    uint32_t ServicesTable() const { return addresses_.table; }
    uint16_t IdtLimit() const { return addresses_.idtLimit; }
    uint32_t IdtBase() const { return addresses_.idtBase; }
    BootMode bootMode() const { return bootMode_; }
    // Every AllocatePool, CreateHob and LocatePpi call of the module, with the answer it got.
    FoundationRequests Requests() const;
    // Who calls into the module now, outside notification callbacks ("the entry point", "a call
    // of the memory code"): where the requests made then are said to come from.
    void SetCaller(std::string caller) { caller_ = std::move(caller); }

    // Announces permanent memory: installs its PPI, installed by the board.
    StatusCode InstallPermanentMemoryPpi();

private:
    using ServiceHandlerMember = uint64_t (PeiFoundation::*)(ServiceArgs args);

    std::array<uint32_t, PEI_SERVICES_SLOT_COUNT> AddServiceEntries();
    uint32_t AddServiceEntry(uint32_t slot, ServiceHandlerMember handler);
    // A service called with something other than the services pointer is a module defect; the
    // call still goes ahead, as the foundation does not need the pointer.
    void CheckServicesPointer(uint32_t slot, uint32_t services);

    uint64_t InstallPpiService(ServiceArgs args);
    uint64_t ReInstallPpiService(ServiceArgs args);
    uint64_t LocatePpiService(ServiceArgs args);
    uint64_t NotifyPpiService(ServiceArgs args);
    uint64_t GetBootModeService(ServiceArgs args);
    uint64_t SetBootModeService(ServiceArgs args);
    uint64_t GetHobListService(ServiceArgs args);
    uint64_t CreateHobService(ServiceArgs args);
    uint64_t FfsFindNextVolumeService(ServiceArgs args);
    uint64_t FfsFindNextFileService(ServiceArgs args);
    uint64_t AllocatePoolService(ServiceArgs args);

    Guest& guest_;
    DefectLog defects_;
    GuestArena tables_;
    ServicesTableAddresses addresses_;
    PpiDatabase ppis_;
    HobList hobs_;
    PeiPool pool_;
    FirmwareVolumeSearch volumes_;
    BootMode bootMode_;
    uint32_t permanentMemoryList_ = 0;
    // The call into the module a request comes from: the innermost notification, or caller_.
    std::string During() const;

    std::string caller_ = "the entry point";
    std::vector<AllocationRequest> allocations_;
    std::vector<HobRequest> hobRequests_;
    std::vector<PpiLookup> lookups_;
};

} // namespace vboard
