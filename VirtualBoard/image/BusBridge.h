// The guest's way to the board's bus. Port I/O and CPUID have instruction hooks. Memory the bus
// decodes is mapped as device memory: the emulator splits a 64-bit access into two 4-byte
// device callbacks, so the bus access is made once, at full width, from the memory hook that
// precedes them, and the callbacks only hand out its bytes. The instructions the board answers
// (MSRs, TSC, CR4 moves, RDRAND, GETSEC) get a code hook at their own addresses.
//
// The module's read primitives are functions of their own, so a code hook at each one's entry
// finds the return address on the guest stack and notes it with the bus: the code that polls a
// register, which names a wait (the IN and OUT hooks see only the start of a translation block).
#pragma once

#include "bus/Bus.h"
#include "image/CodeNames.h"
#include "image/EmulatedSites.h"
#include "image/ExecutionCounter.h"
#include "image/GuestMemory.h"
#include "image/HookFence.h"
#include "image/LinkerMap.h"
#include "image/Unicorn.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace vboard {

class BusBridge {
public:
    BusBridge(Unicorn& engine, Bus& bus, HookFence& fence, GuestMemory& memory,
              ExecutionCounter& counter, const CodeNames& names);

    // Maps the free pages of every range the bus decodes now.
    void MapDecodedRanges();
    // Decode windows move while the module programs base addresses. When the bus now decodes
    // `address`, or it lies in device memory at all, maps that range (or page) and returns true;
    // the faulting access is then retried.
    bool MapDecodedRangeAt(uint64_t address);
    // A write to device memory, made on the bus at its full width; called from inside a hook,
    // under the fence. The memory hook makes it, and so does the unmapped-memory hook for a write
    // that mapped its page: the emulator runs memory-write hooks before it finds a page
    // unmapped, so no device hook saw that write.
    void WriteDevice(uint64_t address, int size, int64_t value);

    void AnswerAt(const std::vector<EmulatedSite>& sites);
    // Notes the caller of every read primitive `map` holds with the bus.
    void NoteReadCallers(const LinkerMap& map);

private:
    struct DeviceRun {
        BusBridge* bridge;
        uint32_t base;
    };
    struct SiteHook {
        BusBridge* bridge;
        EmulatedSite site;
    };
    // The bus read the memory hook made, for the device callbacks that follow it.
    struct DeviceRead {
        uint64_t address = 0;
        uint32_t size = 0;
        uint64_t value = 0;
    };

    void MapDevicePages(uint32_t base, uint32_t size);
    bool IsDevicePage(uint64_t address) const;
    // A size the bus cannot take is the module's defect.
    void CheckAccessSize(uint64_t address, int size) const;
    void Answer(const EmulatedSite& site);

    static uint32_t OnIn(uc_engine* engine, uint32_t port, int size, void* self);
    static void OnOut(uc_engine* engine, uint32_t port, int size, uint32_t value, void* self);
    static int OnCpuid(uc_engine* engine, void* self);
    static void OnDeviceAccess(uc_engine* engine, uc_mem_type type, uint64_t address, int size,
                               int64_t value, void* self);
    static uint64_t OnDeviceRead(uc_engine* engine, uint64_t offset, unsigned size, void* run);
    static void OnDeviceWrite(uc_engine* engine, uint64_t offset, unsigned size, uint64_t value,
                              void* run);
    static void OnSite(uc_engine* engine, uint64_t address, uint32_t size, void* hook);
    static void OnReadPrimitive(uc_engine* engine, uint64_t address, uint32_t size, void* self);

    Unicorn& engine_;
    Bus& bus_;
    HookFence& fence_;
    GuestMemory& memory_;
    ExecutionCounter& counter_;
    const CodeNames& names_;
    std::deque<DeviceRun> runs_;
    std::deque<SiteHook> sites_;
    DeviceRead read_;
};

} // namespace vboard
