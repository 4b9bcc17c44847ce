/*
 * Keeps one list of page-aligned regions and, beside it, the host memory behind some of them.
 * Every new region passes one check that rejects shared pages; host-backed regions are then mapped
 * into the engine here, device runs are handed back for the caller to map, and guard ranges are
 * only recorded. Lookups scan the list by page span or by name, and host pointers are derived from
 * the region found. Releasing reverses the steps: unmap, free the host memory, drop the record.
 */
#include "image/GuestMemory.h"

#include "guest/Guest.h"
#include "image/Unicorn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace vboard {
namespace {

uint32_t PageFloor(uint32_t address) {
    return address & ~(GUEST_PAGE_SIZE - 1);
}

// Works in 64 bits because a region may end exactly at 4 GiB: its end stays 0x100000000 instead of
// wrapping to 0.
uint64_t PageCeil(uint64_t address) {
    return (address + GUEST_PAGE_SIZE - 1) & ~uint64_t{GUEST_PAGE_SIZE - 1};
}

std::string Hex(uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << value;
    return text.str();
}

} // namespace

void GuestMemory::FreeDeleter::operator()(std::byte* memory) const {
    std::free(memory);
}

GuestMemory::~GuestMemory() {
    // Unmapped before their host storage goes, so the engine never holds a dangling view.
    for (const auto& region : regions_) {
        // Guard ranges were never mapped, so there is nothing to unmap for them.
        if (region->kind != RegionKind::Guard) {
            uc_mem_unmap(engine_, region->pageBase, region->pageEnd - region->pageBase);
        }
    }
}

// Only records the region; mapping is up to the caller. The returned reference survives later
// additions because the list holds pointers, not the regions themselves.
GuestRegion& GuestMemory::Add(std::string name, RegionKind kind, uint32_t base, uint32_t size) {
    if (size == 0 || uint64_t{base} + size > (uint64_t{1} << 32)) {
        throw std::logic_error("guest region '" + name + "' lies outside the 4 GiB space");
    }
    const uint32_t pageBase = PageFloor(base);
    const uint64_t pageEnd = PageCeil(uint64_t{base} + size);
    for (const auto& other : regions_) {
        // Half-open spans: regions that merely touch at a page boundary pass, while two that share
        // a page are refused even if their bytes do not meet.
        if (pageBase < other->pageEnd && other->pageBase < pageEnd) {
            throw std::logic_error("guest region '" + name + "' at " + Hex(base) + " overlaps '" +
                                   other->name + "' at " + Hex(other->base));
        }
    }
    regions_.push_back(std::make_unique<GuestRegion>(
        GuestRegion{std::move(name), kind, base, size, pageBase, pageEnd, nullptr}));
    return *regions_.back();
}

const GuestRegion& GuestMemory::MapHost(std::string name, RegionKind kind, uint32_t base,
                                        uint32_t size, uint32_t permissions) {
    GuestRegion& region = Add(std::move(name), kind, base, size);
    // The whole page span is allocated, since the engine maps whole pages from page-aligned host
    // memory.
    const size_t bytes = region.pageEnd - region.pageBase;
    auto* memory = static_cast<std::byte*>(std::aligned_alloc(GUEST_PAGE_SIZE, bytes));
    if (memory == nullptr) {
        regions_.pop_back();
        throw std::bad_alloc();
    }
    storage_.emplace_back(memory);
    std::memset(memory, 0, bytes);
    region.host = memory;
    CheckUnicorn(uc_mem_map_ptr(engine_, region.pageBase, bytes, permissions, memory),
                 "mapping guest region '" + region.name + "'");
    return region;
}

const GuestRegion& GuestMemory::Reserve(std::string name, uint32_t base, uint32_t size) {
    return Add(std::move(name), RegionKind::Guard, base, size);
}

// Sweeps the occupied regions in address order and collects the gaps. Claiming 0x3000 bytes at
// 0xFEE00800 covers pages 0xFEE00000 to 0xFEE04000; with 0xFEE01000 to 0xFEE02000 taken, the runs
// are (0xFEE00000, 0x1000) and (0xFEE02000, 0x2000).
std::vector<std::pair<uint32_t, uint32_t>> GuestMemory::ClaimDevicePages(uint32_t base,
                                                                         uint32_t size) {
    std::vector<const GuestRegion*> occupied;
    for (const auto& region : regions_) {
        occupied.push_back(region.get());
    }
    std::ranges::sort(occupied, {}, &GuestRegion::pageBase);
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    uint64_t next = PageFloor(base);
    const uint64_t end = PageCeil(uint64_t{base} + size);
    for (const GuestRegion* region : occupied) {
        if (region->pageEnd <= next || region->pageBase >= end) {
            continue;
        }
        if (region->pageBase > next) {
            runs.emplace_back(static_cast<uint32_t>(next),
                              static_cast<uint32_t>(region->pageBase - next));
        }
        next = std::max(next, region->pageEnd);
    }
    if (next < end) {
        runs.emplace_back(static_cast<uint32_t>(next), static_cast<uint32_t>(end - next));
    }
    for (const auto& [runBase, runSize] : runs) {
        Add("device range", RegionKind::Device, runBase, runSize);
    }
    return runs;
}

// Matches only the first page of a run, not an address inside it.
void GuestMemory::ReleaseDevicePages(uint32_t pageBase) {
    const auto region = std::ranges::find_if(regions_, [&](const auto& candidate) {
        return candidate->kind == RegionKind::Device && candidate->pageBase == pageBase;
    });
    if (region == regions_.end()) {
        throw std::logic_error("no device range at " + Hex(pageBase));
    }
    Release(**region);
}

void GuestMemory::Release(const GuestRegion& region) {
    const auto entry = std::ranges::find_if(
        regions_, [&](const auto& candidate) { return candidate.get() == &region; });
    if (entry == regions_.end()) {
        throw std::logic_error("guest region '" + region.name + "' is not mapped");
    }
    if (region.kind != RegionKind::Guard) {
        CheckUnicorn(uc_mem_unmap(engine_, region.pageBase, region.pageEnd - region.pageBase),
                     "unmapping guest region '" + region.name + "'");
    }
    if (region.host != nullptr) {
        std::erase_if(storage_, [&](const auto& memory) { return memory.get() == region.host; });
    }
    // Comes last because `region` refers to the object this destroys; the caller's reference
    // dangles afterwards.
    regions_.erase(entry);
}

// The whole length must fit one region's pages, so a range across two adjacent regions finds
// nothing.
const GuestRegion* GuestMemory::Find(uint64_t address, uint64_t length) const {
    for (const auto& region : regions_) {
        if (region->Contains(address, length)) {
            return region.get();
        }
    }
    return nullptr;
}

const GuestRegion* GuestMemory::Find(std::string_view name) const {
    for (const auto& region : regions_) {
        if (region->name == name) {
            return region.get();
        }
    }
    return nullptr;
}

std::span<std::byte> GuestMemory::Bytes(uint32_t address, uint32_t length) {
    // A zero length is looked up as one byte, so the address must still lie in a region.
    const GuestRegion* region = Find(address, std::max<uint32_t>(length, 1));
    if (region == nullptr || region->host == nullptr) {
        throw GuestFault("no guest memory at " + Hex(address) + " for " + std::to_string(length) +
                         " bytes");
    }
    // The host view starts at the page base: for a region based at 0xFFD1A920, its first byte is
    // at host + 0x920.
    return {region->host + (address - region->pageBase), length};
}

} // namespace vboard
