// The PPI database: PPIs in install order, callback notifications in registration order. A
// notification fires when its PPI is installed or reinstalled, and at once during registration
// for every matching PPI already installed. Callbacks run on the caller's stack, so they nest
// inside the service call that fired them.
#pragma once

#include "BootRecord.h"
#include "bus/Clock.h"
#include "foundation/DefectLog.h"
#include "foundation/GuestArena.h"
#include "guest/Guest.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vboard {

class PpiDatabase {
public:
    // `servicesPointer` is what every callback gets as its first argument.
    PpiDatabase(Guest& guest, uint32_t servicesPointer, DefectLog& defects);

    // The clock installs and notifications are timed by; without one every time is 0.
    void SetClock(const Clock& clock) { clock_ = &clock; }

    // A descriptor list in guest memory, read up to the entry with the terminate flag.
    StatusCode Install(uint32_t list, bool byModule);
    StatusCode Reinstall(uint32_t oldDescriptor, uint32_t newDescriptor, bool byModule);
    StatusCode Locate(const Guid& guid, uint32_t instance, uint32_t& descriptor,
                      uint32_t& ppi) const;
    StatusCode Notify(uint32_t list);

    const std::vector<PpiRecord>& Installed() const { return installed_; }
    // Every callback fired, in the order it was called.
    const std::vector<NotificationRecord>& Notifications() const { return notifications_; }
    // The PPI whose notification callback runs now (the innermost); none outside callbacks.
    std::optional<Guid> Running() const;
    // The PPIs registered on that were never installed, in registration order.
    std::vector<Guid> NeverNotified() const;

private:
    struct Descriptor {
        uint32_t address;
        uint32_t flags;
        Guid guid;
        uint32_t target; // interface or callback
    };
    struct Registration {
        Guid guid;
        uint32_t descriptor;
        uint32_t callback;
    };

    // Nothing when the list is unterminated or names a null GUID.
    std::optional<std::vector<Descriptor>> ReadList(uint32_t list) const;
    Descriptor ReadDescriptor(uint32_t address) const;
    void Fire(const Registration& registration, uint32_t ppi);
    // Fires the first `registered` registrations that wait for `guid`, in registration order.
    void FireRegistered(size_t registered, const Guid& guid, uint32_t ppi);

    uint64_t Now() const { return clock_ != nullptr ? clock_->Now() : 0; }

    Guest& guest_;
    const Clock* clock_ = nullptr;
    uint32_t servicesPointer_;
    DefectLog& defects_;
    std::vector<PpiRecord> installed_;
    std::vector<Registration> registrations_;
    std::vector<NotificationRecord> notifications_;
};

// A one-entry, terminated PPI descriptor list (and its GUID) for a PPI the board installs;
// returns the list's address.
uint32_t PlacePpiList(GuestArena& arena, const Guid& guid, uint32_t interface);

} // namespace vboard
