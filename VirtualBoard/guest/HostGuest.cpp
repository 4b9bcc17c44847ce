#include "guest/HostGuest.h"

#include "core/EntryPoint.h"
#include "guest/ModuleSymbols.h"
#include "guest/ServiceThunks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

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

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

class HostGuest final : public Guest {
public:
    HostGuest() = default;
    HostGuest(const HostGuest&) = delete;
    HostGuest& operator=(const HostGuest&) = delete;
    ~HostGuest() override {
        for (uint32_t entry : entries_) {
            ServiceThunkPool::Release(entry);
        }
    }

    std::string_view BackendName() const override { return "host"; }

    // The preferred base means nothing here: guest addresses are host addresses.
    uint32_t MapRam(std::string_view name, uint32_t, uint32_t size) override {
        const size_t rounded = (static_cast<size_t>(size) + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
        void* memory = std::aligned_alloc(PAGE_SIZE, rounded == 0 ? PAGE_SIZE : rounded);
        if (memory == nullptr) {
            throw GuestFault("no host memory for RAM region '" + std::string(name) + "'");
        }
        regions_.emplace_back(memory);
        return reinterpret_cast<uint32_t>(memory);
    }

    // The bytes end where the allocation does, as on the image, though nothing guards the host
    // memory above.
    uint32_t MapFlash(std::string_view name, uint32_t, std::span<const uint8_t> bytes) override {
        const auto size = static_cast<uint32_t>(bytes.size());
        const uint32_t base = MapRam(name, 0, size);
        const uint32_t rounded = (size + PAGE_SIZE - 1) / PAGE_SIZE * PAGE_SIZE;
        const uint32_t start = base + rounded - size;
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(start));
        return start;
    }

    // The module's stack and constant data are host memory too, so every address is accepted
    // except the null page, which stays a fault as on the image.
    std::span<std::byte> Bytes(uint32_t address, uint32_t length) override {
        if (address < PAGE_SIZE || address + static_cast<uint64_t>(length) > (1ull << 32)) {
            throw GuestFault("guest access to unmapped memory at " + std::to_string(address));
        }
        return {reinterpret_cast<std::byte*>(address), length};
    }

    uint64_t Call(uint32_t function, std::span<const uint32_t> args) override {
        if (function < PAGE_SIZE) {
            throw GuestFault("guest call to address " + std::to_string(function));
        }
        std::array<uint32_t, 12> words{};
        if (args.size() > words.size()) {
            throw std::invalid_argument("a guest call takes at most twelve stack words");
        }
        std::copy(args.begin(), args.end(), words.begin());
        const auto callee = reinterpret_cast<GuestFunction>(function);
        return callee(words[0], words[1], words[2], words[3], words[4], words[5], words[6],
                      words[7], words[8], words[9], words[10], words[11]);
    }

    // A host call is a plain call whatever the service does, so every kind is served alike.
    uint32_t AddServiceEntry(std::string name, ServiceHandler handler, ServiceKind) override {
        const uint32_t entry = ServiceThunkPool::Bind(std::move(name), std::move(handler));
        entries_.push_back(entry);
        return entry;
    }

    uint32_t ModuleEntryPoint() const override {
        return reinterpret_cast<uint32_t>(&BoardInitPeiEntryPoint);
    }

    std::string ModuleFunctionAt(uint32_t address) const override {
        return ModuleFunctionName(address);
    }

private:
    std::vector<std::unique_ptr<void, FreeDeleter>> regions_;
    std::vector<uint32_t> entries_;
};

} // namespace

std::unique_ptr<Guest> MakeHostGuest() {
    return std::make_unique<HostGuest>();
}

} // namespace vboard
