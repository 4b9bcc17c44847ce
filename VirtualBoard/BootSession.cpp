/*
 * Sets up a powered-on board for one guest, carries out the single steps of a boot and gathers
 * what was observed into a BootRecord. The constructor maps guest memory and builds the
 * foundation, on which the other modules' PPIs are then built. The step methods act on those two
 * and keep statuses, times and snapshots in optional members. Record() turns these members, the
 * board's models, bus, trace and clock, and the guest's memory into the report. Because a step
 * that did not finish leaves its optionals empty, Record() also works for a boot that ended early.
 */
#include "BootSession.h"

#include "Board.h"
#include "MemoryMap.h"
#include "ObserveBoard.h"
#include "ObserveDegraded.h"
#include "ObserveGpio.h"
#include "ObserveLinkedRecords.h"
#include "ObserveLocks.h"
#include "ObserveMemory.h"
#include "ObservePch.h"
#include "ObservePolicies.h"
#include "bus/BootAbort.h"
#include "devices/BoardModels.h"
#include "firmware-volume/BoardFlash.h"
#include "memorycode/MemoryCode.h"
#include "pi/Guids.h"

#include <array>
#include <cstring>

namespace vboard {
namespace {

// The HOB list may fill the lowest 0x40000 of the 0x100000 bytes of PEI memory, which leaves
// 0xC0000 above it.
FoundationMemory MapFoundationMemory(Guest& guest) {
    FoundationMemory memory;
    memory.tablesBase = guest.MapRam("board-tables", BOARD_TABLES_BASE, BOARD_TABLES_SIZE);
    memory.tablesSize = BOARD_TABLES_SIZE;
    memory.peiMemoryBase = guest.MapRam("pei-memory", PEI_MEMORY_BASE, PEI_MEMORY_SIZE);
    memory.peiMemorySize = PEI_MEMORY_SIZE;
    memory.hobCapacity = HOB_LIST_CAPACITY;
    return memory;
}

// The volumes end to end, the last ending at the top of the flash region.
void PlaceFirmwareVolumes(Guest& guest, PeiFoundation& foundation, const Scenario& scenario) {
    // Offsets are collected first because the base is known only once the whole image is mapped.
    // Volumes of 0x1000 and 0x2000 bytes get offsets 0 and 0x1000; an image ending exactly at
    // 0xFFC00000 would then start at 0xFFBFD000, with its second volume at 0xFFBFE000.
    std::vector<uint8_t> flash;
    std::vector<size_t> offsets;
    for (const std::vector<uint8_t>& volume : BoardFirmwareVolumes(scenario)) {
        offsets.push_back(flash.size());
        flash.insert(flash.end(), volume.begin(), volume.end());
    }
    const uint32_t base = guest.MapFlash(FIRMWARE_VOLUMES_REGION, FIRMWARE_VOLUMES_TOP, flash);
    for (const size_t offset : offsets) {
        foundation.volumes().AddVolume(base + static_cast<uint32_t>(offset));
    }
}

bool IsHostBackend(const Guest& guest) {
    return guest.BackendName() == "host";
}

} // namespace

BootSession::BootSession(Board& board, Guest& guest) : board_(board), guest_(guest) {
    if (!IsHostBackend(guest_)) {
        guest_.MapRam(CAR_STACK_REGION, CAR_STACK_BASE, CAR_STACK_SIZE);
    }
    foundation_ =
        std::make_unique<PeiFoundation>(guest_, board_.scenario(), MapFoundationMemory(guest_));
    // Set before the other modules are built, so that PPIs installed from here on can be stamped
    // with virtual time.
    foundation_->ppis().SetClock(board_.clock());
    PlaceFirmwareVolumes(guest_, *foundation_, board_.scenario());
    modules_ = std::make_unique<OtherModules>(*foundation_, board_.scenario(), board_.clock());
    guest_.SetIdtr(foundation_->IdtLimit(), foundation_->IdtBase());
    if (IsHostBackend(guest_)) {
        // Gives the host build's processor state the same IDT limit and base that the guest was
        // just given.
        hostBus_.emplace(board_.bus(), Idtr{foundation_->IdtLimit(), foundation_->IdtBase()});
    }
}

// Members go in reverse order of declaration: the host binding is released first, then the other
// modules, and the foundation they refer to last.
BootSession::~BootSession() = default;

StatusCode BootSession::InstallPcdPpi() {
    return modules_->InstallPcdPpi();
}

StatusCode BootSession::InstallCapsulePpi() {
    return modules_->InstallCapsulePpi();
}

StatusCode BootSession::InstallExternalTuningPpi() {
    return modules_->InstallExternalTuningPpi();
}

StatusCode BootSession::InstallResetRequestPpi() {
    return modules_->InstallResetRequestPpi();
}

StatusCode BootSession::InstallCachePpi() {
    return modules_->InstallCachePpi();
}

StatusCode BootSession::InstallOverrideGatePpi() {
    return modules_->InstallOverrideGatePpi();
}

// The start time is stored before the call and the end time and status after it. When the call
// throws, Record() therefore still reports when the entry point began, with no end and no status.
StatusCode BootSession::CallEntryPoint() {
    const std::array<uint32_t, 2> args{0, ServicesPointer()};
    foundation_->SetCaller("the entry point");
    entryTime_ = CallTime{board_.clock().Now(), std::nullopt};
    entryStatus_ = static_cast<StatusCode>(guest_.Call(guest_.ModuleEntryPoint(), args));
    entryTime_->endNs = board_.clock().Now();
    return *entryStatus_;
}

// The status is read back from the notification records, not from the install call. Only records
// added by this install are searched: with 3 before and 5 after, indexes 3 and 4 are looked at,
// and the first one for the variable PPI decides.
std::optional<StatusCode> BootSession::InstallVariablePpi() {
    const auto& notifications = foundation_->ppis().Notifications();
    const size_t before = notifications.size();
    modules_->InstallVariablePpi();
    for (size_t index = before; index < notifications.size(); ++index) {
        if (std::memcmp(&notifications[index].guid, &READ_ONLY_VARIABLE2_PPI_GUID, sizeof(Guid)) ==
            0) {
            mainSequenceStatus_ = notifications[index].status;
            break;
        }
    }
    return mainSequenceStatus_;
}

void BootSession::RunMemoryCode() {
    // Must come before the memory code runs, which reprograms the SMBus controller; Record() takes
    // the controller's registers from this snapshot.
    locksAtHandOver_ = ObserveLocks(board_.models(), board_.scenario());
    foundation_->SetCaller("a call of the memory code");
    // The qualifier is needed because the member function of the same name hides the free one. The
    // observations are created in the member and filled in place, so whatever was noted before an
    // exception is kept.
    vboard::RunMemoryCode(guest_, board_.bus(), board_.models(), *foundation_, board_.scenario(),
                          memoryInit_.emplace());
}

StatusCode BootSession::InstallPermanentMemory() {
    // The descriptors go in first because the install below runs the callbacks before it returns,
    // and they would otherwise see a HOB list without permanent memory.
    for (const ScenarioResource& resource : board_.scenario().memory.resources) {
        if (!foundation_->hobs().AddResourceDescriptor(resource.type, resource.attribute,
                                                       resource.start, resource.length)) {
            throw BootAbort("the HOB list has no room for the resource descriptors of permanent "
                            "memory");
        }
    }
    return foundation_->InstallPermanentMemoryPpi();
}

// The order of the assignments matters: the policy records are found through `ppis`, and the
// linked records through `ppiData`.
BootRecord BootSession::Record() const {
    BootRecord record;
    record.scenario = board_.scenario().name;
    record.backend = std::string(guest_.BackendName());
    record.entryStatus = entryStatus_;
    record.mainSequenceStatus = mainSequenceStatus_;
    record.bootMode = foundation_->bootMode();
    record.entryTime = entryTime_;
    record.postCodes = board_.models().PostCodes();
    record.postCodeTimesNs = board_.models().PostCodeTimesNs();
    record.ppis = foundation_->ppis().Installed();
    record.notifications = foundation_->ppis().Notifications();
    record.ppiData = ObservePolicyRecords(guest_, record.ppis);
    record.linkedData = ObserveLinkedRecords(guest_, record.ppiData);
    // A local log keeps decoding problems out of the foundation's own, so calling Record() again
    // does not report them twice.
    DefectLog hobDefects;
    record.hobs = foundation_->hobs().Decode(hobDefects);
    record.pcd = modules_->pcd().Calls();
    record.resetsRequested = modules_->resetRequest().Requests();
    record.cacheRequests = modules_->cache().Requests();
    // Board identification's findings end where the outside memory code begins.
    record.board = memoryInit_ ? ObserveBoard(board_.models(), memoryInit_->boardSmbusTransactions)
                               : ObserveBoard(board_.models());
    // The stuck-read count is cut off at the same point as the transactions, leaving out reads
    // made by the memory code.
    if (memoryInit_) {
        record.board.smbusStuckReads = memoryInit_->boardSmbusStuckReads;
    }
    record.pch = ObservePch(board_.models(), board_.scenario(), *modules_);
    record.gpio = ObserveGpio(board_.models());
    record.locks = ObserveLocks(board_.models(), board_.scenario());
    // Only the SMBus controller's three registers come from the hand-over; every other lock keeps
    // its value from the end of the boot. Without a snapshot, these three do too.
    if (locksAtHandOver_) {
        record.locks.smbusBase = locksAtHandOver_->smbusBase;
        record.locks.smbusCommand = locksAtHandOver_->smbusCommand;
        record.locks.smbusHostConfig = locksAtHandOver_->smbusHostConfig;
        record.locks.smbusAtHandOver = true;
    }
    // Both name and GUID must match; if the scenario lists the variable twice, the later one wins.
    for (const ScenarioVariable& variable : board_.scenario().variables) {
        if (variable.name == u"OsProfile" &&
            std::memcmp(&variable.guid, &OS_PROFILE_VARIABLE_GUID, sizeof(Guid)) == 0) {
            record.osProfile = variable.data;
        }
    }
    record.memory = ObserveMemory(record.ppis, guest_, *modules_);
    AddMemoryPolicyData(record);
    record.memoryInit = memoryInit_;
    for (const ObservedWait& wait : board_.bus().waits().Waits()) {
        record.waits.push_back({.function = guest_.ModuleFunctionAt(wait.caller),
                                .attempts = wait.attempts,
                                .startNs = wait.startNs,
                                .virtualNs = wait.virtualNs,
                                .outcome = wait.outcome});
    }
    record.requests = foundation_->Requests();
    for (const UnclaimedRange& range : board_.bus().Unclaimed()) {
        record.unclaimed.push_back({UnclaimedDeviceName(range), range.reads, range.writes});
    }
    record.rdrandsFailed = board_.bus().RdRandsFailed();
    // Derived from the record itself, so it must follow the fields that describe lookups,
    // requests, waits and unclaimed accesses. The defects are added afterwards and are not part of
    // its input.
    record.degraded = ObserveDegraded(record);
    record.defects = foundation_->defects().Messages();
    record.defects.insert(record.defects.end(), hobDefects.Messages().begin(),
                          hobDefects.Messages().end());
    record.poolBase = foundation_->pool().Base();
    record.accesses = board_.trace().Count();
    record.virtualTimeNs = board_.clock().Now();
    const GuestStats stats = guest_.Stats();
    record.imageBase = stats.imageBase;
    record.instructions = stats.instructions;
    record.stackPeakBytes = stats.stackPeakBytes;
    return record;
}

} // namespace vboard
