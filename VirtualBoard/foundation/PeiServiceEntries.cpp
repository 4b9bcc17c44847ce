// The guest side of the services: arguments as the module pushed them (cdecl stack words, the
// services pointer first), results written through the module's out pointers.
#include "foundation/PeiFoundation.h"

#include <string>

namespace vboard {
namespace {

// Turns a field's byte offset in the services table into its index among the 4-byte entries after
// the header. With a 24-byte header, offset 32 gives (32 - 24) / 4 = 2.
constexpr uint32_t SlotOf(uint32_t tableOffset) {
    return (tableOffset - sizeof(TableHeader)) / 4;
}

} // namespace

std::array<uint32_t, PEI_SERVICES_SLOT_COUNT> PeiFoundation::AddServiceEntries() {
    // Value-initialised, so a slot that gets no handler below stays null, which AddServiceEntry
    // turns into an entry that logs a defect and answers unsupported.
    std::array<ServiceHandlerMember, PEI_SERVICES_SLOT_COUNT> handlers{};
    handlers[SlotOf(offsetof(PeiServicesTable, InstallPpi))] = &PeiFoundation::InstallPpiService;
    handlers[SlotOf(offsetof(PeiServicesTable, ReInstallPpi))] =
        &PeiFoundation::ReInstallPpiService;
    handlers[SlotOf(offsetof(PeiServicesTable, LocatePpi))] = &PeiFoundation::LocatePpiService;
    handlers[SlotOf(offsetof(PeiServicesTable, NotifyPpi))] = &PeiFoundation::NotifyPpiService;
    handlers[SlotOf(offsetof(PeiServicesTable, GetBootMode))] = &PeiFoundation::GetBootModeService;
    handlers[SlotOf(offsetof(PeiServicesTable, SetBootMode))] = &PeiFoundation::SetBootModeService;
    handlers[SlotOf(offsetof(PeiServicesTable, GetHobList))] = &PeiFoundation::GetHobListService;
    handlers[SlotOf(offsetof(PeiServicesTable, CreateHob))] = &PeiFoundation::CreateHobService;
    handlers[SlotOf(offsetof(PeiServicesTable, FfsFindNextVolume))] =
        &PeiFoundation::FfsFindNextVolumeService;
    handlers[SlotOf(offsetof(PeiServicesTable, FfsFindNextFile))] =
        &PeiFoundation::FfsFindNextFileService;
    handlers[SlotOf(offsetof(PeiServicesTable, AllocatePool))] =
        &PeiFoundation::AllocatePoolService;

    std::array<uint32_t, PEI_SERVICES_SLOT_COUNT> entries{};
    for (uint32_t slot = 0; slot < PEI_SERVICES_SLOT_COUNT; ++slot) {
        entries[slot] = AddServiceEntry(slot, handlers[slot]);
    }
    return entries;
}

uint32_t PeiFoundation::AddServiceEntry(uint32_t slot, ServiceHandlerMember handler) {
    const std::string name(PEI_SERVICE_NAMES[slot]);
    if (handler == nullptr) {
        // The closure keeps its own copy of name, since it runs after this function's local is
        // gone.
        return guest_.AddServiceEntry(
            "PeiServices." + name,
            [this, name](ServiceArgs) {
                defects_.Add("the module called the PEI service " + name +
                             ", which it never needs");
                return uint64_t{STATUS_UNSUPPORTED};
            },
            ServiceKind::Leaf);
    }
    // Installing a PPI or registering a notification runs the callbacks on it in the guest.
    const bool firesNotifications =
        name == "InstallPpi" || name == "ReInstallPpi" || name == "NotifyPpi";
    // The kind comes from the spelling in PEI_SERVICE_NAMES: a service whose name did not match
    // one of the three would be declared a leaf although its callbacks run in the guest.
    return guest_.AddServiceEntry(
        "PeiServices." + name,
        [this, slot, handler](ServiceArgs args) {
            // Checked before the handler runs, so this defect is logged ahead of those the service
            // itself or its callbacks add.
            CheckServicesPointer(slot, args[0]);
            return (this->*handler)(args);
        },
        firesNotifications ? ServiceKind::MayCallGuest : ServiceKind::Leaf);
}

void PeiFoundation::CheckServicesPointer(uint32_t slot, uint32_t services) {
    if (services != addresses_.pointer) {
        defects_.Add(std::string(PEI_SERVICE_NAMES[slot]) +
                     " was called with a services argument that is not the services pointer");
    }
}

// Passing true credits the PPIs to the module, unlike the board's own installs. Matching callbacks
// have returned by the time the module gets its status.
uint64_t PeiFoundation::InstallPpiService(ServiceArgs args) {
    return ppis_.Install(args[1], true);
}

uint64_t PeiFoundation::ReInstallPpiService(ServiceArgs args) {
    return ppis_.Reinstall(args[1], args[2], true);
}

// LocatePpi(guid, instance, descriptor out or null, interface out)
uint64_t PeiFoundation::LocatePpiService(ServiceArgs args) {
    const uint32_t guid = args[1];
    const uint32_t descriptorOut = args[3];
    const uint32_t ppiOut = args[4];
    // Tested before any guest read: the GUID and the interface cell are required, while a null
    // descriptor cell just means that the caller does not want the descriptor.
    if (guid == 0 || ppiOut == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    uint32_t descriptor = 0;
    uint32_t ppi = 0;
    const Guid name = guest_.Read<Guid>(guid);
    const StatusCode status = ppis_.Locate(name, args[2], descriptor, ppi);
    // Failed lookups are recorded too, so a PPI the module looked for in vain shows up in the
    // requests.
    lookups_.push_back({name, status, During()});
    if (status == STATUS_SUCCESS) {
        if (descriptorOut != 0) {
            guest_.Write(descriptorOut, descriptor);
        }
        guest_.Write(ppiOut, ppi);
    }
    return status;
}

uint64_t PeiFoundation::NotifyPpiService(ServiceArgs args) {
    return ppis_.Notify(args[1]);
}

uint64_t PeiFoundation::GetBootModeService(ServiceArgs args) {
    if (args[1] == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    guest_.Write(args[1], bootMode_);
    return STATUS_SUCCESS;
}

uint64_t PeiFoundation::SetBootModeService(ServiceArgs args) {
    // The mode is kept twice: bootMode_ answers GetBootMode, and the HOB list holds its own copy.
    // Both must change together, or the module would see two different modes.
    bootMode_ = args[1];
    hobs_.SetBootMode(bootMode_);
    return STATUS_SUCCESS;
}

uint64_t PeiFoundation::GetHobListService(ServiceArgs args) {
    if (args[1] == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    guest_.Write(args[1], hobs_.Head());
    return STATUS_SUCCESS;
}

// CreateHob(type u16, length u16, HOB out): each 16-bit argument fills a stack word.
uint64_t PeiFoundation::CreateHobService(ServiceArgs args) {
    if (args[3] == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    uint32_t hob = 0;
    // Only the low 16 bits of each stack word count: a length word of 0x00010018 is taken as
    // 0x0018. The record below keeps that length as asked, before Create rounds it up.
    const StatusCode status =
        hobs_.Create(static_cast<uint16_t>(args[1]), static_cast<uint16_t>(args[2]), hob);
    hobRequests_.push_back(
        {static_cast<uint16_t>(args[1]), static_cast<uint16_t>(args[2]), status, During()});
    if (status == STATUS_SUCCESS) {
        guest_.Write(args[3], hob);
    }
    return status;
}

// FfsFindNextVolume(instance, volume handle out)
uint64_t PeiFoundation::FfsFindNextVolumeService(ServiceArgs args) {
    if (args[2] == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    uint32_t volume = 0;
    const StatusCode status = volumes_.FindNextVolume(args[1], volume);
    if (status == STATUS_SUCCESS) {
        guest_.Write(args[2], volume);
    }
    return status;
}

// FfsFindNextFile(type u8 in a stack word, volume handle, in/out file handle)
uint64_t PeiFoundation::FfsFindNextFileService(ServiceArgs args) {
    if (args[3] == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    // The cell holds the handle the search starts from, so it is read before the call and
    // overwritten on success; on failure the module's handle stays as it was.
    uint32_t file = guest_.Read<uint32_t>(args[3]);
    const StatusCode status = volumes_.FindNextFile(static_cast<uint8_t>(args[1]), args[2], file);
    if (status == STATUS_SUCCESS) {
        guest_.Write(args[3], file);
    }
    return status;
}

uint64_t PeiFoundation::AllocatePoolService(ServiceArgs args) {
    if (args[2] == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    uint32_t buffer = 0;
    const StatusCode status = pool_.Allocate(args[1], buffer);
    // Records the size as requested, refused or not. During still names the requester here,
    // because Allocate runs no callbacks.
    allocations_.push_back({args[1], status, During()});
    if (status == STATUS_SUCCESS) {
        guest_.Write(args[2], buffer);
    }
    return status;
}

} // namespace vboard
