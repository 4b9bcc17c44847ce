// Host-callable entries for board services. Guest code on the host backend calls a service
// through a plain function pointer, so every service needs its own function address: a fixed pool
// of template instantiations, each forwarding its first eight cdecl stack words to the handler
// bound to its slot.
#pragma once

#include "guest/Guest.h"

#include <cstdint>
#include <string>

namespace vboard {

inline constexpr uint32_t SERVICE_THUNK_COUNT = 256;

class ServiceThunkPool {
public:
    // Binds `handler` to a free entry and returns the entry's address; throws std::length_error
    // when every entry is taken.
    static uint32_t Bind(std::string name, ServiceHandler handler);
    // Frees the entry at `address` for the next binding.
    static void Release(uint32_t address);
};

} // namespace vboard
