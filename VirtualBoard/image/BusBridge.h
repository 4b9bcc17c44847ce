// The guest's way to the board's bus. Port I/O and CPUID have instruction hooks. Memory the bus
// decodes is mapped as device memory whose callbacks make the bus accesses; no memory hook is
// set, which would take every load and store of the guest off the emulator's fast path. The
// emulator splits a 64-bit access into two 4-byte callbacks, so the module's 64-bit accesses
// (WideAccessSites.h) are announced by a code hook at each instruction: the callbacks within
// the announced 8 bytes make one bus access at full width, the first read fetching all 8 bytes
// and the second write storing them. The instructions the board answers (MSRs, TSC, CR4 moves,
// RDRAND, GETSEC) get a code hook at their own addresses.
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
#include "image/WideAccessSites.h"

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
    // Whether `bus` decodes now the ranges MapDecodedRanges mapped, so that the bridge, moved
    // to it, maps guest memory just as a bridge built on it would.
    bool MapsAsBuiltOn(const Bus& bus) const;
    // Moves the bridge to `bus` (MapsAsBuiltOn it): the device ranges mapped since
    // MapDecodedRanges, for windows the module moved, are unmapped again.
    void MoveTo(Bus& bus);
    // Decode windows move while the module programs base addresses. When the bus now decodes
    // `address`, or it lies in device memory at all, maps that range (or page) and returns true;
    // the faulting access is then retried.
    bool MapDecodedRangeAt(uint64_t address);

    void AnswerAt(const std::vector<EmulatedSite>& sites);
    void AnnounceAt(const std::vector<WideAccessSite>& sites);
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
    struct WideHook {
        BusBridge* bridge;
        WideAccessSite site;
    };
    // The 64-bit access a code hook announced, while its callbacks come.
    struct WideAccess {
        bool pending = false;
        bool store = false;
        uint32_t address = 0;
        uint32_t bytesDone = 0;
        uint64_t value = 0; // read from the bus at the first callback, or gathered for the store
    };

    void MapDevicePages(uint32_t base, uint32_t size);
    bool IsDevicePage(uint64_t address) const;
    // A size the bus cannot take is the module's defect.
    void CheckAccessSize(uint64_t address, int size) const;
    void Answer(const EmulatedSite& site);

    static uint32_t OnIn(uc_engine* engine, uint32_t port, int size, void* self);
    static void OnOut(uc_engine* engine, uint32_t port, int size, uint32_t value, void* self);
    static int OnCpuid(uc_engine* engine, void* self);
    static uint64_t OnDeviceRead(uc_engine* engine, uint64_t offset, unsigned size, void* run);
    static void OnDeviceWrite(uc_engine* engine, uint64_t offset, unsigned size, uint64_t value,
                              void* run);
    static void OnSite(uc_engine* engine, uint64_t address, uint32_t size, void* hook);
    static void OnWideAccess(uc_engine* engine, uint64_t address, uint32_t size, void* hook);
    uint64_t DeviceRead(uint32_t address, unsigned size);
    void DeviceWrite(uint32_t address, unsigned size, uint64_t value);
    // Whether [address, address + size) belongs to the announced 64-bit access.
    bool InWideAccess(uint32_t address, unsigned size, bool store) const;
    static void OnReadPrimitive(uc_engine* engine, uint64_t address, uint32_t size, void* self);

    Unicorn& engine_;
    Bus* bus_;
    HookFence& fence_;
    GuestMemory& memory_;
    ExecutionCounter& counter_;
    const CodeNames& names_;
    std::deque<DeviceRun> runs_;
    std::vector<MemoryRange> builtRanges_; // what MapDecodedRanges mapped
    size_t builtRuns_ = 0;                 // the runs it mapped, first in runs_
    std::deque<SiteHook> sites_;
    std::deque<WideHook> wideSites_;
    WideAccess wide_;
};

} // namespace vboard
