// The module's side of the virtual board: guest memory, calls into guest code, and entries by
// which guest code calls the board. The host backend is the identity (the module runs in this
// i686 process); the image backend runs the real XIP image in an emulator.
//
// All guest-visible data is laid out in 32-bit guest addresses; the board never stores a host
// pointer where the module can see it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

// A guest access that hits no mapped memory (a module defect or a board bug).
class GuestFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first eight 32-bit stack arguments of a call into the board (cdecl: pushed right to left,
// removed by the caller). Services take fewer; the rest are whatever lies above on the stack.
using ServiceArgs = std::span<const uint32_t, 8>;
// A board service: returns EDX:EAX.
using ServiceHandler = std::function<uint64_t(ServiceArgs args)>;

// Whether a board service may call back into guest code while it runs (installing a PPI fires
// the notifications on it). A leaf service never does, so the image backend answers it without
// stopping the emulator.
enum class ServiceKind { MayCallGuest, Leaf };

// What a backend measured of the guest's execution; empty where it cannot tell.
struct GuestStats {
    std::optional<uint32_t> imageBase; // where the module's XIP copy executes
    std::optional<uint64_t> instructions;
    std::optional<uint32_t> stackPeakBytes; // deepest extent of the guest stack, from its top
};

class Guest {
public:
    virtual ~Guest() = default;

    virtual std::string_view BackendName() const = 0; // "host" or "image"

    // A RAM region of the guest (stack, PEI memory, board tables). The image backend maps it at
    // `preferredBase`; the host backend allocates it where the host allocator puts it.
    virtual uint32_t MapRam(std::string_view name, uint32_t preferredBase, uint32_t size) = 0;

    // A read-only region of the guest holding `bytes` (flash), ending at `top`. The image backend
    // maps it there with an unmapped page above it, so that a read past its end, or any write
    // to it, is a defect; the host backend copies the bytes into host memory.
    virtual uint32_t MapFlash(std::string_view name, uint32_t top,
                              std::span<const uint8_t> bytes) = 0;

    // Host view of guest bytes [address, address + length); throws GuestFault when unmapped.
    virtual std::span<std::byte> Bytes(uint32_t address, uint32_t length) = 0;

    // Calls a guest function with the IA-32 calling convention; returns EDX:EAX.
    virtual uint64_t Call(uint32_t function, std::span<const uint32_t> args) = 0;

    // A guest-callable address that runs `handler`. `name` appears in reports and defects.
    virtual uint32_t AddServiceEntry(std::string name, ServiceHandler handler,
                                     ServiceKind kind = ServiceKind::MayCallGuest) = 0;

    // The module's entry point, BoardInitPeiEntryPoint.
    virtual uint32_t ModuleEntryPoint() const = 0;

    // The module function that contains `address`, or "" when it is not module code.
    virtual std::string ModuleFunctionAt(uint32_t address) const = 0;

    // The IDTR that SIDT returns, where the foundation keeps its services pointer. The host
    // backend's IDTR lives with the host bus, so there this does nothing.
    virtual void SetIdtr(uint16_t limit, uint32_t base) {
        static_cast<void>(limit);
        static_cast<void>(base);
    }

    virtual GuestStats Stats() const { return {}; }

    template <typename T>
    T Read(uint32_t address) {
        T value;
        auto bytes = Bytes(address, sizeof(T));
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
    template <typename T>
    void Write(uint32_t address, const T& value) {
        auto bytes = Bytes(address, sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
    }
};

// A copy of the guest's bytes [address, address + length); none when any of them is unmapped.
inline std::vector<uint8_t> CopyGuestBytes(Guest& guest, uint32_t address, uint32_t length) {
    try {
        const auto bytes = guest.Bytes(address, length);
        const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
        return {first, first + bytes.size()};
    } catch (const GuestFault&) {
        return {};
    }
}

} // namespace vboard
