// The guest's physical address space as the emulator maps it: host-backed regions (the module's
// flash, RAM, the board-services code) that the board reaches through pointers, device ranges
// that go to the bus, and guard ranges that stay unmapped on purpose. The emulator maps whole
// pages: a region need not start on a page, but no two regions may share one.
#pragma once

#include <unicorn/unicorn.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vboard {

inline constexpr uint32_t GUEST_PAGE_SIZE = 0x1000;

enum class RegionKind : uint8_t { Flash, Ram, Services, Device, Guard };

struct GuestRegion {
    std::string name;
    RegionKind kind;
    uint32_t base; // first byte the region was asked for
    uint32_t size;
    uint32_t pageBase; // the page-aligned span it occupies
    uint64_t pageEnd;
    std::byte* host; // host view of the page span; null for device and guard ranges

    bool Contains(uint64_t address, uint64_t length = 1) const {
        return address >= pageBase && address + length <= pageEnd;
    }
};

class GuestMemory {
public:
    explicit GuestMemory(uc_engine* engine) : engine_(engine) {}
    ~GuestMemory();
    GuestMemory(const GuestMemory&) = delete;
    GuestMemory& operator=(const GuestMemory&) = delete;

    // Zero-filled host memory mapped with `permissions` (UC_PROT_*). Throws std::logic_error
    // when its pages overlap another region's.
    const GuestRegion& MapHost(std::string name, RegionKind kind, uint32_t base, uint32_t size,
                               uint32_t permissions);
    // Pages that stay unmapped, so that an access there faults and means what `name` says.
    const GuestRegion& Reserve(std::string name, uint32_t base, uint32_t size);
    // Records the page runs of [base, base + size) that no region occupies yet as device
    // ranges and returns them, for the caller to map to the bus.
    std::vector<std::pair<uint32_t, uint32_t>> ClaimDevicePages(uint32_t base, uint32_t size);
    // Unmaps the device range ClaimDevicePages returned at `pageBase` and forgets it.
    void ReleaseDevicePages(uint32_t pageBase);
    // Unmaps `region` and forgets it, with its host storage.
    void Release(const GuestRegion& region);

    const GuestRegion* Find(uint64_t address, uint64_t length = 1) const;
    const GuestRegion* Find(std::string_view name) const;

    // Host view of host-backed guest bytes; throws GuestFault otherwise.
    std::span<std::byte> Bytes(uint32_t address, uint32_t length);

private:
    struct FreeDeleter {
        void operator()(std::byte* memory) const;
    };

    GuestRegion& Add(std::string name, RegionKind kind, uint32_t base, uint32_t size);

    uc_engine* engine_;
    std::vector<std::unique_ptr<GuestRegion>> regions_;
    std::vector<std::unique_ptr<std::byte, FreeDeleter>> storage_;
};

} // namespace vboard
