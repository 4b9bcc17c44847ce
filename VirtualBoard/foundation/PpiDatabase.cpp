/*
 * Keeps the PPIs and the notification registrations that descriptor lists in guest memory
 * describe, and calls the guest back where the two meet. Install and Notify first read and check a
 * whole list, then add it, then fire: an install fires registrations made earlier, a registration
 * fires for PPIs installed earlier. Callbacks may re-enter these methods and grow the vectors, so
 * the firing loops fix their counts beforehand and work on indexes or copies rather than
 * references.
 */
#include "foundation/PpiDatabase.h"

#include "pi/PiPpi.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vboard {
namespace {

// Far more than any module installs at once: a longer list has lost its terminate flag.
constexpr uint32_t MAX_LIST_ENTRIES = 256;

bool SameGuid(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

} // namespace

PpiDatabase::PpiDatabase(Guest& guest, uint32_t servicesPointer, DefectLog& defects)
    : guest_(guest), servicesPointer_(servicesPointer), defects_(defects) {}

// Reads three words: flags, GUID address and target. A null GUID address gives an all-zero GUID
// instead of a read at address 0.
PpiDatabase::Descriptor PpiDatabase::ReadDescriptor(uint32_t address) const {
    const auto raw = guest_.Read<std::array<uint32_t, 3>>(address);
    Descriptor descriptor{address, raw[0], Guid{}, raw[2]};
    if (raw[1] != 0) {
        descriptor.guid = guest_.Read<Guid>(raw[1]);
    }
    return descriptor;
}

std::optional<std::vector<PpiDatabase::Descriptor>> PpiDatabase::ReadList(uint32_t list) const {
    std::vector<Descriptor> descriptors;
    for (uint32_t address = list; descriptors.size() < MAX_LIST_ENTRIES;
         address += sizeof(PpiDescriptor)) {
        // Applies to the last entry too, as the null check precedes the look at the terminate
        // flag.
        if (guest_.Read<uint32_t>(address + offsetof(PpiDescriptor, Name)) == 0) {
            return std::nullopt;
        }
        descriptors.push_back(ReadDescriptor(address));
        if ((descriptors.back().flags & PPI_DESCRIPTOR_TERMINATE_LIST) != 0) {
            return descriptors;
        }
    }
    // Reached after 256 entries without the flag; a list whose 256th entry has it was returned
    // above.
    defects_.Add("a descriptor list has no terminate flag in its first " +
                 std::to_string(MAX_LIST_ENTRIES) + " entries");
    return std::nullopt;
}

StatusCode PpiDatabase::Install(uint32_t list, bool byModule) {
    if (list == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    const auto descriptors = ReadList(list);
    if (!descriptors) {
        return STATUS_INVALID_PARAMETER;
    }
    // Every entry is checked before any is added, so a list with one bad entry installs nothing.
    for (const Descriptor& descriptor : *descriptors) {
        if ((descriptor.flags & PPI_DESCRIPTOR_PPI) == 0) {
            return STATUS_INVALID_PARAMETER;
        }
    }
    const size_t first = installed_.size();
    // The whole list goes in before the first callback, which can therefore locate the list's
    // later PPIs as well.
    for (const Descriptor& descriptor : *descriptors) {
        installed_.push_back(
            {descriptor.guid, byModule, descriptor.address, descriptor.target, Now()});
    }
    // Registrations made by the callbacks below have already fired for these PPIs.
    const size_t registered = registrations_.size();
    for (size_t index = first; index < first + descriptors->size(); ++index) {
        // A copy, as a callback that installs more can make the vector reallocate.
        const PpiRecord ppi = installed_[index];
        FireRegistered(registered, ppi.guid, ppi.interface);
    }
    return STATUS_SUCCESS;
}

StatusCode PpiDatabase::Reinstall(uint32_t oldDescriptor, uint32_t newDescriptor, bool byModule) {
    if (oldDescriptor == 0 || newDescriptor == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    const Descriptor replacement = ReadDescriptor(newDescriptor);
    if ((replacement.flags & PPI_DESCRIPTOR_PPI) == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    for (PpiRecord& ppi : installed_) {
        if (ppi.descriptor == oldDescriptor) {
            ppi = {replacement.guid, byModule, newDescriptor, replacement.target, Now()};
            // From here on ppi may dangle, as a callback can grow installed_; hence the arguments
            // come from replacement and the loop is left at once. The record keeps its place in
            // install order.
            FireRegistered(registrations_.size(), replacement.guid, replacement.target);
            return STATUS_SUCCESS;
        }
    }
    return STATUS_NOT_FOUND;
}

StatusCode PpiDatabase::Locate(const Guid& guid, uint32_t instance, uint32_t& descriptor,
                               uint32_t& ppi) const {
    for (const PpiRecord& record : installed_) {
        // The instance count drops only on a matching GUID. With PPIs A, B, A and instance 1, the
        // first A takes it to 0, B leaves it alone, and the second A is returned.
        if (SameGuid(record.guid, guid) && instance-- == 0) {
            descriptor = record.descriptor;
            ppi = record.interface;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_NOT_FOUND;
}

StatusCode PpiDatabase::Notify(uint32_t list) {
    if (list == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    const auto descriptors = ReadList(list);
    if (!descriptors) {
        return STATUS_INVALID_PARAMETER;
    }
    for (const Descriptor& descriptor : *descriptors) {
        if ((descriptor.flags & PPI_DESCRIPTOR_NOTIFY_TYPES) == 0 || descriptor.target == 0) {
            return STATUS_INVALID_PARAMETER;
        }
        // There is no PEIM dispatcher on this board to run dispatch notifications after.
        if ((descriptor.flags & PPI_DESCRIPTOR_NOTIFY_CALLBACK) == 0) {
            defects_.Add("a dispatch notification was registered; only callbacks are modelled");
            return STATUS_UNSUPPORTED;
        }
    }
    const size_t first = registrations_.size();
    for (const Descriptor& descriptor : *descriptors) {
        registrations_.push_back({descriptor.guid, descriptor.address, descriptor.target});
    }
    // PPIs installed by the callbacks below fire these registrations themselves.
    const size_t installed = installed_.size();
    for (size_t r = first; r < first + descriptors->size(); ++r) {
        const Registration registration = registrations_[r];
        for (size_t index = 0; index < installed; ++index) {
            if (SameGuid(installed_[index].guid, registration.guid)) {
                Fire(registration, installed_[index].interface);
            }
        }
    }
    return STATUS_SUCCESS;
}

std::optional<Guid> PpiDatabase::Running() const {
    for (auto it = notifications_.rbegin(); it != notifications_.rend(); ++it) {
        // No status means the callback has not returned. If A's callback fired B and B is done,
        // the scan passes B and finds A.
        if (!it->status) {
            return it->guid;
        }
    }
    return std::nullopt;
}

std::vector<Guid> PpiDatabase::NeverNotified() const {
    std::vector<Guid> waiting;
    for (const Registration& registration : registrations_) {
        const auto fired = [&](const NotificationRecord& n) {
            return n.descriptor == registration.descriptor;
        };
        const auto listed = [&](const Guid& guid) { return SameGuid(guid, registration.guid); };
        // Registrations are matched to fired callbacks by descriptor address, not by GUID, and a
        // GUID that several registrations wait for is listed once.
        if (std::ranges::none_of(notifications_, fired) && std::ranges::none_of(waiting, listed)) {
            waiting.push_back(registration.guid);
        }
    }
    return waiting;
}

uint32_t PlacePpiList(GuestArena& arena, const Guid& guid, uint32_t interface) {
    // The GUID goes first because the descriptor holds its address.
    const uint32_t name = arena.Place(guid);
    return arena.Place(std::array<uint32_t, 3>{PPI_DESCRIPTOR_PPI | PPI_DESCRIPTOR_TERMINATE_LIST,
                                               name, interface});
}

void PpiDatabase::Fire(const Registration& registration, uint32_t ppi) {
    // The index survives nested callbacks that append their own records and may move the vector,
    // where a reference would not. The record goes in before the call so that Running finds it
    // while the callback runs.
    const size_t index = notifications_.size();
    notifications_.push_back({registration.guid, registration.descriptor, registration.callback,
                              ppi, std::nullopt, CallTime{Now(), std::nullopt}});
    const std::array<uint32_t, 3> args{servicesPointer_, registration.descriptor, ppi};
    const auto result = guest_.Call(registration.callback, args);
    notifications_[index].status = static_cast<StatusCode>(result);
    notifications_[index].time.endNs = Now();
}

// The guid must not refer into a vector the callbacks can grow; Install and Reinstall pass one
// from a local copy.
void PpiDatabase::FireRegistered(size_t registered, const Guid& guid, uint32_t ppi) {
    for (size_t r = 0; r < registered; ++r) {
        // A copy: the callback may register more and move the list.
        const Registration registration = registrations_[r];
        if (SameGuid(registration.guid, guid)) {
            Fire(registration, ppi);
        }
    }
}

} // namespace vboard
