#include "guest/HostGuest.h"

#include "core/EntryPoint.h"
#include "guest/AddressSanitizer.h"
#include "guest/ModuleSymbols.h"
#include "guest/ServiceThunks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace vboard {
namespace {

constexpr uint32_t PAGE_SIZE = 4096;

// Any guest function called with up to twelve 32-bit stack words (the SPD read of the memory
// services takes nine). On i386 cdecl the caller
// pushes and removes the arguments, so calling a function of fewer parameters through this type
// is sound at the machine level: the callee reads only its own words. A 64-bit argument is two
// words, low half first. The result is EDX:EAX; for a callee returning 32 bits or nothing EDX is
// whatever the callee left there, so callers keep only the low half of such results.
using GuestFunction = uint64_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

uint32_t WholePages(uint32_t size) {
    const uint64_t rounded = (uint64_t{size} + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
    return static_cast<uint32_t>(std::max<uint64_t>(rounded, PAGE_SIZE));
}

// What the module may reach of a region again: all of it, as when it was mapped.
void AllowRegion(uint32_t base, uint32_t size) {
#if defined(VBOARD_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(base), size);
#else
    static_cast<void>(base);
    static_cast<void>(size);
#endif
}

} // namespace

HostGuest::~HostGuest() {
    for (const uint32_t entry : entries_) {
        ServiceThunkPool::Release(entry);
    }
    for (const Region& region : regions_) {
        // The allocator's own poisoning takes over from the foundation's.
        AllowRegion(region.base, region.size);
        std::free(reinterpret_cast<void*>(region.base));
    }
}

void HostGuest::Restart() {
    for (const uint32_t entry : entries_) {
        ServiceThunkPool::Release(entry);
    }
    entries_.clear();
    for (Region& region : regions_) {
        region.mapped = false;
    }
}

std::vector<HostRegion> HostGuest::MappedRegions() const {
    std::vector<HostRegion> mapped;
    for (const Region& region : regions_) {
        if (region.mapped) {
            mapped.push_back({region.name, region.base, region.size});
        }
    }
    return mapped;
}

// The preferred base means nothing here: guest addresses are host addresses. A new region holds
// what the allocator gives, as a new guest's always did (the foundation fills all it hands out);
// a region mapped again is zero-filled, so what the last boot left there does not show.
uint32_t HostGuest::MapRam(std::string_view name, uint32_t, uint32_t size) {
    const uint32_t pages = WholePages(size);
    const auto kept = std::ranges::find_if(regions_, [&](const Region& region) {
        return !region.mapped && region.size == pages && region.name == name;
    });
    if (kept != regions_.end()) {
        AllowRegion(kept->base, kept->size);
        std::memset(reinterpret_cast<void*>(kept->base), 0, kept->size);
        kept->mapped = true;
        return kept->base;
    }
    void* memory = std::aligned_alloc(PAGE_SIZE, pages);
    if (memory == nullptr) {
        throw GuestFault("no host memory for RAM region '" + std::string(name) + "'");
    }
    regions_.push_back({std::string(name), reinterpret_cast<uint32_t>(memory), pages, true});
    return regions_.back().base;
}

// The bytes end where the region does, as on the image, though nothing guards the host memory
// above.
uint32_t HostGuest::MapFlash(std::string_view name, uint32_t, std::span<const uint8_t> bytes) {
    const auto size = static_cast<uint32_t>(bytes.size());
    const uint32_t base = MapRam(name, 0, size);
    const uint32_t start = base + WholePages(size) - size;
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(start));
    return start;
}

// The module's stack and constant data are host memory too, so every address is accepted except
// the null page, which stays a fault as on the image.
std::span<std::byte> HostGuest::Bytes(uint32_t address, uint32_t length) {
    if (address < PAGE_SIZE || address + static_cast<uint64_t>(length) > (1ull << 32)) {
        throw GuestFault("guest access to unmapped memory at " + std::to_string(address));
    }
    return {reinterpret_cast<std::byte*>(address), length};
}

uint64_t HostGuest::Call(uint32_t function, std::span<const uint32_t> args) {
    if (function < PAGE_SIZE) {
        throw GuestFault("guest call to address " + std::to_string(function));
    }
    std::array<uint32_t, 12> words{};
    if (args.size() > words.size()) {
        throw std::invalid_argument("a guest call takes at most twelve stack words");
    }
    std::copy(args.begin(), args.end(), words.begin());
    const auto callee = reinterpret_cast<GuestFunction>(function);
    return callee(words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7],
                  words[8], words[9], words[10], words[11]);
}

// A host call is a plain call whatever the service does, so every kind is served alike.
uint32_t HostGuest::AddServiceEntry(std::string name, ServiceHandler handler, ServiceKind) {
    const uint32_t entry = ServiceThunkPool::Bind(std::move(name), std::move(handler));
    entries_.push_back(entry);
    return entry;
}

// A module access to forbidden RAM is an ASan report, as one past a heap block would be.
void HostGuest::ForbidAccess(uint32_t address, uint32_t length) {
#if defined(VBOARD_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(Bytes(address, length).data(), length);
#else
    static_cast<void>(address);
    static_cast<void>(length);
#endif
}

void HostGuest::AllowAccess(uint32_t address, uint32_t length) {
#if defined(VBOARD_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(Bytes(address, length).data(), length);
#else
    static_cast<void>(address);
    static_cast<void>(length);
#endif
}

uint32_t HostGuest::ModuleEntryPoint() const {
    return reinterpret_cast<uint32_t>(&BoardInitPeiEntryPoint);
}

std::string HostGuest::ModuleFunctionAt(uint32_t address) const {
    return ModuleFunctionName(address);
}

std::unique_ptr<Guest> MakeHostGuest() {
    return std::make_unique<HostGuest>();
}

} // namespace vboard
