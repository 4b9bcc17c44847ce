// What one boot of the module did, as the board observed it: the tool's report and the
// scenario tests are built from this and from the trace.
#pragma once

#include "GpioObservations.h"
#include "LockObservations.h"
#include "MemoryObservations.h"
#include "bus/Trace.h"
#include "bus/WaitWatch.h"
#include "devices/PchIdentity.h"
#include "devices/SmbusBus.h"
#include "devices/SuperIo.h"
#include "memorycode/MemoryCodeRecord.h"
#include "pi/PiTypes.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct PpiRecord {
    Guid guid{};
    bool installedByModule = false;
    uint32_t descriptor = 0;  // guest address of the descriptor
    uint32_t interface = 0;   // guest address of the interface
    uint64_t installedNs = 0; // virtual time of the install (or of the reinstall that put it here)
};

// A call into the module on the virtual clock. `endNs` is unset while it runs, and for good when
// the boot ended inside it.
struct CallTime {
    uint64_t startNs = 0;
    std::optional<uint64_t> endNs;
};

// A notification callback the foundation fired, in the order it was called.
struct NotificationRecord {
    Guid guid{};
    uint32_t descriptor = 0; // the notify descriptor
    uint32_t callback = 0;
    uint32_t ppi = 0; // the interface handed to the callback
    // Unset while the callback runs, and for good when the boot ended inside it.
    std::optional<StatusCode> status;
    CallTime time;
};

// The record a PPI installed by the module points to, as it stood when the boot ended: the
// policy PPIs whose record size the board knows (ObservePolicies.h).
struct PpiDataRecord {
    Guid guid{};
    uint32_t interface = 0;
    std::vector<uint8_t> data;
};

// A record a policy record points to (ObserveLinkedRecords.h): the address at `pointerOffset` of
// the record of the PPI `owner`, and the bytes there when the boot ended.
struct LinkedDataRecord {
    Guid owner{};
    uint32_t pointerOffset = 0;
    uint32_t address = 0;
    std::vector<uint8_t> data;
};

struct HobRecord {
    uint32_t address = 0; // guest address of the HOB header
    uint16_t type = 0;
    uint16_t length = 0;
    std::optional<Guid> guid;  // GUID-extension HOBs
    std::vector<uint8_t> data; // after the 24-byte GUID HOB header, or the 8-byte generic one
};

struct PcdRecord {
    uint32_t token = 0;
    uint64_t value = 0;
};

// A call of the reset-request PPI (which returns on this board).
struct ResetRequestRecord {
    uint32_t type = 0;
    uint64_t timeNs = 0; // virtual time of the call
};

// A call of the cache PPI: ResetCache, SetCache(base, length, type) or ActivateCache.
struct CacheRequest {
    enum class Op { Reset, Set, Activate };
    Op op = Op::Reset;
    uint64_t base = 0; // SetCache only
    uint64_t length = 0;
    uint32_t type = 0; // IA-32 memory type: 0 uncacheable, 5 write-protected, 6 write-back
};

struct ResetRecord {
    uint16_t port = 0;
    uint32_t value = 0;
};

// What the devices of board identification and console selection saw.
struct BoardObservations {
    std::vector<SmbusTransaction> smbus; // every transaction of the SMBus host controller
    uint64_t smbusStuckReads = 0;        // host status reads answered while it was stuck busy
    uint8_t strap = 0;                   // what the board controller hands out
    uint32_t strapReads = 0;
    std::vector<SuperIoWrite> superIoWrites;
    uint8_t consoleControl = 0; // board controller port 0xA22 at the end of the boot
    uint8_t consoleConfig = 0;  // port 0xA2E
};

// One of the management engine's functions when the boot ended.
struct MeFunctionRecord {
    uint8_t function = 0;
    bool present = false;
    bool hidden = false;      // its PSF function-disable bit is set
    std::optional<bool> idle; // HECI functions: the idle request of their D0i3 control
};

// The PCH, and what boot-mode determination had to go on as the board presented it.
struct PchObservations {
    PchIdentity identity;
    BootMode modeAtEntry = 0;      // what the foundation reported at entry
    PowerOnScenario powerOn;       // wake, sleep type, power loss and intrusion at power-on
    bool tcoSecondTimeout = false; // TCO2 status bit 1 at power-on
    CapsuleState capsule = CapsuleState::Absent;
    uint32_t capsuleChecks = 0;                    // CheckCapsuleUpdate calls
    std::optional<std::vector<uint8_t>> bootState; // the BootState variable, when there is one
    bool wakeStatusAtEnd = false;                  // PM1 wake status when the boot ended
    bool intrusionAtEnd = false;                   // TCO2 intrusion status when the boot ended
    std::vector<MeFunctionRecord> meFunctions;     // functions 0..4
};

// A bounded wait of the module, as the bus saw it (bus/WaitWatch.h).
struct WaitRecord {
    std::string function; // the module function that polled; "" when no module code did
    uint64_t attempts = 0;
    uint64_t startNs = 0;   // virtual time when it began
    uint64_t virtualNs = 0; // virtual time it took
    WaitOutcome outcome = WaitOutcome::RanOut;
};

// A request of the module to the PEI foundation that can fail, as the foundation answered it.
// `during` says which call into the module made it: "the entry point", "the notification on
// MemoryPolicyPpi" (the innermost callback running) or "a call of the memory code".
struct AllocationRequest {
    uint32_t size = 0;
    StatusCode status = 0;
    std::string during;
};

struct HobRequest {
    uint16_t type = 0;
    uint16_t length = 0; // as asked, before rounding up to 8
    StatusCode status = 0;
    std::string during;
};

struct PpiLookup {
    Guid guid{};
    StatusCode status = 0;
    std::string during;
};

// What the module asked the foundation for, in call order.
struct FoundationRequests {
    std::vector<AllocationRequest> allocations; // every AllocatePool call
    std::vector<HobRequest> hobs;               // every CreateHob call
    std::vector<PpiLookup> lookups;             // every LocatePpi call
    // The PPIs the module registered a notification on that were never installed, in
    // registration order: their callbacks never ran.
    std::vector<Guid> neverNotified;
};

// Accesses no model claimed (they read as all ones and went nowhere), by what they were meant
// for: a PCI function's configuration space, a sideband port, a 4 KiB page of device memory or
// an I/O port. The default board answers every access of the module, so each one is a device
// the boot went without.
struct UnclaimedAccesses {
    std::string device; // "PCI 00:1F.4", "sideband port 0xAF", "memory 0xFE028000", "I/O 0x0CF9"
    uint64_t reads = 0;
    uint64_t writes = 0;
};

// Something the boot had to do without, derived from what the board observed (ObserveDegraded.h).
struct DegradedItem {
    enum class Kind {
        PpiAbsent,        // another module's PPI the module looked for or waited on
        AllocationFailed, // an AllocatePool call the foundation refused
        HobFailed,        // a CreateHob call the foundation refused
        NotInstalled,     // a policy PPI the silicon code reads that the module did not install
        DeviceAbsent,     // accesses nothing answered
        WaitRanOut,       // a bounded wait that ran out or was still polling at the end, or
                          // RDRANDs that delivered nothing
    };
    Kind kind = Kind::PpiAbsent;
    std::string subject; // what: the PPI, "AllocatePool call 3", the device, the polling function
    std::string detail;  // what the board saw

    bool operator==(const DegradedItem&) const = default;
};

struct BootRecord {
    std::string scenario;
    std::string backend;
    std::optional<StatusCode> entryStatus;
    std::optional<StatusCode> mainSequenceStatus;
    BootMode bootMode = 0;             // the foundation's boot mode when the boot ended
    std::optional<CallTime> entryTime; // the entry point's call; none when it was not called
    std::vector<uint16_t> postCodes;
    std::vector<uint64_t> postCodeTimesNs;         // when each of postCodes was latched
    std::vector<PpiRecord> ppis;                   // install order
    std::vector<NotificationRecord> notifications; // call order
    std::vector<PpiDataRecord> ppiData;            // install order
    std::vector<LinkedDataRecord> linkedData;
    std::vector<HobRecord> hobs; // list order
    std::vector<PcdRecord> pcd;  // call order
    std::optional<ResetRecord> reset;
    std::vector<ResetRequestRecord> resetsRequested; // call order
    std::vector<CacheRequest> cacheRequests;         // call order
    BoardObservations board;
    PchObservations pch;
    GpioObservations gpio;
    LockObservations locks; // the PCH's locks and decodes when the boot ended
    std::optional<std::vector<uint8_t>> osProfile; // the OsProfile variable, when there is one
    MemoryObservations memory;
    // What the memory-code stand-in did; none when the boot ended before it ran.
    std::optional<MemoryInitObservations> memoryInit;
    std::vector<WaitRecord> waits; // in the order they began
    FoundationRequests requests;
    std::vector<UnclaimedAccesses> unclaimed; // by device, in order of the first access
    uint64_t rdrandsFailed = 0;               // RDRANDs that delivered no number
    std::vector<DegradedItem> degraded;       // by kind, then in boot order
    std::vector<std::string> defects;
    uint32_t poolBase = 0; // guest address of the PEI pool, for normalising pool addresses
    uint64_t accesses = 0;
    uint64_t virtualTimeNs = 0;
    // What only the image backend knows: where the XIP copy ran, how many instructions the
    // module executed and how deep its stack went.
    std::optional<uint32_t> imageBase;
    std::optional<uint64_t> instructions;
    std::optional<uint32_t> stackPeakBytes;
};

} // namespace vboard
