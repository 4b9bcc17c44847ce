#include "guest/ServiceThunks.h"

#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace vboard {
namespace {

struct Slot {
    bool bound = false;
    std::string name;
    ServiceHandler handler;
};

std::array<Slot, SERVICE_THUNK_COUNT>& Slots() {
    static std::array<Slot, SERVICE_THUNK_COUNT> slots;
    return slots;
}

std::mutex& SlotsMutex() {
    static std::mutex mutex;
    return mutex;
}

// On i386 cdecl the caller pushes the arguments and removes them, so an entry that declares eight
// 32-bit parameters reads the callee's arguments plus whatever lies above them on the caller's
// stack, and leaves the stack as the caller expects whatever the service's real arity. The
// parameters are never assigned, so the compiler has no reason to store into the caller's
// argument area (which cdecl would let it do).
template <uint32_t N>
uint64_t Thunk(const uint32_t a0, const uint32_t a1, const uint32_t a2, const uint32_t a3,
               const uint32_t a4, const uint32_t a5, const uint32_t a6, const uint32_t a7) {
    const std::array<uint32_t, 8> args{a0, a1, a2, a3, a4, a5, a6, a7};
    Slot& slot = Slots()[N];
    if (!slot.bound) {
        throw GuestFault("service entry '" + slot.name + "' called after its guest was destroyed");
    }
    return slot.handler(ServiceArgs(args));
}

using ThunkFunction = uint64_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint32_t);

template <uint32_t... N>
constexpr std::array<ThunkFunction, sizeof...(N)>
MakeThunks(std::integer_sequence<uint32_t, N...>) {
    return {&Thunk<N>...};
}

const std::array<ThunkFunction, SERVICE_THUNK_COUNT> THUNKS =
    MakeThunks(std::make_integer_sequence<uint32_t, SERVICE_THUNK_COUNT>{});

uint32_t AddressOf(ThunkFunction thunk) {
    return reinterpret_cast<uint32_t>(thunk);
}

} // namespace

uint32_t ServiceThunkPool::Bind(std::string name, ServiceHandler handler) {
    std::lock_guard lock(SlotsMutex());
    auto& slots = Slots();
    for (uint32_t index = 0; index < SERVICE_THUNK_COUNT; ++index) {
        if (!slots[index].bound) {
            slots[index] = Slot{true, std::move(name), std::move(handler)};
            return AddressOf(THUNKS[index]);
        }
    }
    throw std::length_error("all " + std::to_string(SERVICE_THUNK_COUNT) +
                            " host service entries are in use");
}

void ServiceThunkPool::Release(uint32_t address) {
    std::lock_guard lock(SlotsMutex());
    for (uint32_t index = 0; index < SERVICE_THUNK_COUNT; ++index) {
        if (AddressOf(THUNKS[index]) == address) {
            Slots()[index].bound = false;
            Slots()[index].handler = nullptr;
            return;
        }
    }
}

} // namespace vboard
