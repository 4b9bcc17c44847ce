// A PEI foundation on the host backend, driven the way the module drives it: through the
// function pointers of its services table, with descriptors and GUIDs in the caller's memory.
#pragma once

#include "MemoryMap.h"
#include "foundation/PeiFoundation.h"
#include "guest/HostGuest.h"
#include "pi/PiServices.h"
#include "scenario/Scenario.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vboard {

inline uint32_t Addr(const void* pointer) {
    return reinterpret_cast<uint32_t>(pointer);
}

inline constexpr Guid GUID_A = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr Guid GUID_B = {0x44444444, 0x5555, 0x6666, {8, 7, 6, 5, 4, 3, 2, 1}};

// One call of a guest entry the test made: the first eight stack words.
using Words = std::array<uint32_t, 8>;

class FoundationTest : public ::testing::Test {
protected:
    FoundationTest() { PowerOn(Scenario{}); }

    // A fresh foundation for `scenario` (its faults, HOBs, boot mode) in fresh guest RAM.
    void PowerOn(const Scenario& scenario) {
        FoundationMemory memory;
        memory.tablesBase = guest->MapRam("board-tables", BOARD_TABLES_BASE, BOARD_TABLES_SIZE);
        memory.tablesSize = BOARD_TABLES_SIZE;
        memory.peiMemoryBase = guest->MapRam("pei-memory", PEI_MEMORY_BASE, PEI_MEMORY_SIZE);
        memory.peiMemorySize = PEI_MEMORY_SIZE;
        memory.hobCapacity = HOB_LIST_CAPACITY;
        this->memory = memory;
        foundation.reset();
        foundation = std::make_unique<PeiFoundation>(*guest, scenario, memory);
    }

    PeiServices* Services() const {
        return reinterpret_cast<PeiServices*>(foundation->ServicesPointer());
    }
    const PeiServicesTable& Table() const { return **Services(); }

    // A guest-callable notification callback that records its calls and returns `status`;
    // `during` runs inside the call, as a module callback's own service calls would.
    NotifyCallback Recorder(std::vector<Words>& calls, StatusCode status = STATUS_SUCCESS,
                            std::function<void()> during = {}) {
        const uint32_t entry =
            guest->AddServiceEntry("test callback", [&calls, status, during](ServiceArgs args) {
                calls.push_back(
                    {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]});
                if (during) {
                    during();
                }
                return uint64_t{status};
            });
        return reinterpret_cast<NotifyCallback>(entry);
    }

    std::unique_ptr<Guest> guest = MakeHostGuest();
    FoundationMemory memory;
    std::unique_ptr<PeiFoundation> foundation;
};

} // namespace vboard
