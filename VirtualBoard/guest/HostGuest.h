// The host backend: the module's host build runs in this i686 process, so a guest address is a
// host address and a guest call is a plain call.
//
// Guest RAM is host memory allocated for it. A guest can be kept from boot to boot (Restart): it
// keeps its RAM regions and hands each out again, zero-filled, to the next boot that maps a
// region of the same name and size, at the address the last boot had it.
#pragma once

#include "guest/Guest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vboard {

// A RAM or flash region of a host guest.
struct HostRegion {
    std::string name;
    uint32_t base = 0;
    uint32_t size = 0; // whole pages
};

class HostGuest final : public Guest {
public:
    HostGuest() = default;
    HostGuest(const HostGuest&) = delete;
    HostGuest& operator=(const HostGuest&) = delete;
    ~HostGuest() override;

    // Ready for the next boot: the service entries go back to the process's pool and every RAM
    // region waits to be mapped again. No boot session may be alive on the guest.
    void Restart();
    // The regions mapped since the last restart (or since the guest was built), in the order the
    // guest first allocated them.
    std::vector<HostRegion> MappedRegions() const;

    std::string_view BackendName() const override { return "host"; }
    uint32_t MapRam(std::string_view name, uint32_t preferredBase, uint32_t size) override;
    uint32_t MapFlash(std::string_view name, uint32_t top, std::span<const uint8_t> bytes) override;
    std::span<std::byte> Bytes(uint32_t address, uint32_t length) override;
    uint64_t Call(uint32_t function, std::span<const uint32_t> args) override;
    uint32_t AddServiceEntry(std::string name, ServiceHandler handler, ServiceKind kind) override;
    void ForbidAccess(uint32_t address, uint32_t length) override;
    void AllowAccess(uint32_t address, uint32_t length) override;
    uint32_t ModuleEntryPoint() const override;
    std::string ModuleFunctionAt(uint32_t address) const override;

private:
    struct Region {
        std::string name;
        uint32_t base;
        uint32_t size; // whole pages
        bool mapped;   // handed out since the last restart
    };

    std::vector<Region> regions_;
    std::vector<uint32_t> entries_;
};

std::unique_ptr<Guest> MakeHostGuest();

} // namespace vboard
