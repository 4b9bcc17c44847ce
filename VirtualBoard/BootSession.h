// One boot of the module on one guest. Powering on maps guest RAM, builds the foundation and the
// other modules' PPIs, and binds the host build of the module to the board's bus (the image
// backend binds its own hooks). Board::Boot takes a session through the whole boot; unit tests of
// the module power on and then call module functions directly while the session lives.
//
// Only one session at a time may be alive on the host backend: the binding is process-wide.
#pragma once

#include "BootRecord.h"
#include "foundation/PeiFoundation.h"
#include "guest/Guest.h"
#include "guest/HostBusBinding.h"
#include "peers/OtherModules.h"

#include <memory>
#include <optional>

namespace vboard {

class Board;

class BootSession {
public:
    BootSession(Board& board, Guest& guest);
    ~BootSession();
    BootSession(const BootSession&) = delete;
    BootSession& operator=(const BootSession&) = delete;

    Guest& guest() { return guest_; }
    PeiFoundation& foundation() { return *foundation_; }
    OtherModules& modules() { return *modules_; }
    // The services pointer the module's entry point and callbacks receive.
    uint32_t ServicesPointer() const { return foundation_->ServicesPointer(); }

    // The steps of a boot, in the order Board::Boot takes them. Each may throw what ends a boot
    // (ResetRequested, BootAbort, GuestFault).
    StatusCode InstallPcdPpi();
    StatusCode InstallCapsulePpi();
    StatusCode InstallOverrideGatePpi();
    StatusCode InstallExternalTuningPpi();
    StatusCode InstallResetRequestPpi();
    StatusCode InstallCachePpi();
    // The PEI dispatcher's call of the module: file handle 0 and the services pointer.
    StatusCode CallEntryPoint();
    // Variable access appears; returns the status of the module's notification on it (its main
    // sequence), or nothing when the module registered none.
    std::optional<StatusCode> InstallVariablePpi();
    // The outside PCH and memory code after the main sequence (memorycode/MemoryCode.h).
    void RunMemoryCode();
    // The memory code hands over permanent memory: the scenario's resource descriptors go into
    // the HOB list, then the foundation installs the permanent-memory PPI, whose installation
    // runs every notification registered on it. Throws BootAbort when the HOB list has no room
    // left for the descriptors.
    StatusCode InstallPermanentMemory();

    // What the boot did so far. Reset and the defect that ended a boot are the caller's to add.
    BootRecord Record() const;

private:
    Board& board_;
    Guest& guest_;
    std::unique_ptr<PeiFoundation> foundation_;
    std::unique_ptr<OtherModules> modules_;
    std::optional<ScopedHostBus> hostBus_;
    std::optional<StatusCode> entryStatus_;
    std::optional<CallTime> entryTime_;
    std::optional<StatusCode> mainSequenceStatus_;
    std::optional<MemoryInitObservations> memoryInit_;
    // The locks and decodes as the main sequence left them, before the outside code ran.
    std::optional<LockObservations> locksAtHandOver_;
};

} // namespace vboard
