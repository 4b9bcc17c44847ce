// The board's bus: I/O space, memory space, the processor's MSRs, CPUID, TSC and the few other
// instructions the module executes. Every access from the module comes through here, advances the
// virtual clock by its cost and appends one trace record; a port or address that no model claims
// reads as all ones and is marked unclaimed.
//
// Memory decode: the PCI Express configuration window at 0xE0000000 (bus 0: device, function and
// register from address bits 19:15, 14:12 and 11:0), the PCH sideband window at 0xFD000000 (port
// id from bits 23:16, offset from bits 15:0), and device register blocks at their bases.
#pragma once

#include "bus/Clock.h"
#include "bus/Device.h"
#include "bus/Trace.h"
#include "bus/WaitWatch.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vboard {

inline constexpr uint32_t PCI_EXPRESS_WINDOW_BASE = 0xE0000000;
// From the PCI Express window up to 4 GiB the platform decodes device memory: an address there
// that no model claims reads as all ones (a master abort), as on the board.
inline constexpr uint32_t DEVICE_MEMORY_BASE = PCI_EXPRESS_WINDOW_BASE;
inline constexpr uint32_t PCI_EXPRESS_WINDOW_SIZE = 0x10000000;
inline constexpr uint32_t SIDEBAND_WINDOW_BASE = 0xFD000000;
inline constexpr uint32_t SIDEBAND_WINDOW_SIZE = 0x01000000;
// One sideband target's register space in the window.
inline constexpr uint32_t SIDEBAND_PORT_SIZE = 0x10000;

// What GETSEC[CAPABILITIES] returns unless the processor model says otherwise: chipset present
// (bit 0) and the leaves ENTERACCS, EXITAC, SENTER, SEXIT, PARAMETERS, SMCTRL and WAKEUP
// (bits 2..8), as on a part whose chipset supports the measured launch.
inline constexpr uint32_t GETSEC_CAPABILITIES = 0x000001FD;
inline constexpr uint32_t CR4_SMXE = 1u << 14;

// A memory range the bus decodes; the image backend maps each one as MMIO.
struct MemoryRange {
    uint32_t base;
    uint32_t size;

    bool operator==(const MemoryRange&) const = default;
};

// Accesses no model claimed, for one device they were meant for: a PCI function's 4 KiB of
// configuration space, a sideband port's 64 KiB, a 4 KiB page of other device memory, or one
// I/O port (`base` is its first address).
struct UnclaimedRange {
    AccessKind kind = AccessKind::Io;
    uint32_t base = 0;
    uint64_t reads = 0;
    uint64_t writes = 0;
};

class Bus {
public:
    Bus(Clock& clock, Trace& trace) : clock_(&clock), trace_(&trace) {}
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Back to the bus as built on the same clock and trace: no claims, the processor model's
    // defaults, no waits seen. The object stays where it is, so what holds it stays bound.
    void Reset() { *this = Bus(*clock_, *trace_); }

    // Attaching models. Overlapping claims are a board bug and throw std::logic_error.
    void MapIo(uint16_t firstPort, uint16_t portCount, IoDevice& device);
    void MapMmio(uint32_t base, uint32_t size, MmioDevice& device);
    // Decodes that follow a base the module programs: false (and nothing mapped) when the range
    // collides with another claim, which real hardware leaves undefined.
    bool TryMapIo(uint16_t firstPort, uint16_t portCount, IoDevice& device);
    bool TryMapMmio(uint32_t base, uint32_t size, MmioDevice& device);
    // Drops every claim of `device`.
    void UnmapIo(IoDevice& device);
    void UnmapMmio(MmioDevice& device);
    // A PCI function's 4 KiB configuration space at bus 0, `device`, `function`.
    void MapPciFunction(uint8_t device, uint8_t function, MmioDevice& configSpace);
    // A function that stops answering (hidden by the fabric): its space reads as unclaimed.
    void UnmapPciFunction(uint8_t device, uint8_t function);
    // A function that is not on the board at all: unmapped now, and a later mapping of it (a
    // model showing it again) is ignored.
    void RemovePciFunction(uint8_t device, uint8_t function);
    // Every function whose configuration space a model answers now, by device and function.
    std::vector<std::pair<uint8_t, uint8_t>> PciFunctions() const;
    // A sideband target's 64 KiB register space at `portId`.
    void MapSideband(uint8_t portId, MmioDevice& registers);
    // An MSR whose accesses `device` answers instead of the bus's storage.
    void MapMsr(uint32_t index, MsrDevice& device);

    // Accesses from the module.
    uint32_t IoRead(uint16_t port, unsigned width);
    void IoWrite(uint16_t port, unsigned width, uint32_t value);
    uint64_t MemRead(uint32_t address, unsigned width);
    void MemWrite(uint32_t address, unsigned width, uint64_t value);
    std::array<uint32_t, 4> Cpuid(uint32_t leaf);
    uint64_t ReadMsr(uint32_t index);
    void WriteMsr(uint32_t index, uint64_t value);
    uint64_t ReadTsc();
    // The code address of the module call that makes the next read (the return address of the
    // backend primitive), which names a wait that read belongs to. Backends note it before
    // each read; it holds for that read only.
    void NoteCaller(uint32_t codeAddress) { caller_ = codeAddress; }

    // Processor state the module reaches through instructions that are not traced accesses.
    bool RdRand(uint32_t* value);
    // Only GETSEC[CAPABILITIES] is modelled (SetGetSecCapabilities). Without SMX in CPUID leaf 1 or
    // with CR4.SMXE clear the processor raises #UD, which ends the boot as a BootAbort.
    uint32_t GetSec(uint32_t eax, uint32_t ebx);
    uint32_t Cr4() const { return cr4_; }
    void SetCr4(uint32_t value) { cr4_ = value; }

    // Processor model, set by the board from the scenario.
    void SetCpuidLeaf(uint32_t leaf, std::array<uint32_t, 4> registers) {
        cpuid_[leaf] = registers;
    }
    void SetMsr(uint32_t index, uint64_t value) { msrs_[index] = value; }
    void SetTscHz(uint64_t hz) { tscHz_ = hz; }
    void SetGetSecCapabilities(uint32_t capabilities) { getSecCapabilities_ = capabilities; }
    // RDRAND fails this many times before it delivers values.
    void SetRdRandFailures(uint32_t failures) { rdrandFailures_ = failures; }
    // How many RDRANDs delivered no number so far.
    uint64_t RdRandsFailed() const { return rdrandsFailed_; }
    // Virtual time after which any access throws BootAbort: a module loop that never ends
    // cannot hang the host.
    void SetWatchdogNs(uint64_t limitNs) { watchdogNs_ = limitNs; }

    // Whether a model claims memory at `address` now.
    bool DecodesMemory(uint32_t address) const {
        uint32_t offset = 0;
        return FindMem(address, offset) != nullptr;
    }
    // Every memory range the bus decodes at the time of the call; BAR-placed blocks come and go.
    std::vector<MemoryRange> DecodedMemoryRanges() const;

    Clock& clock() { return *clock_; }
    Trace& trace() { return *trace_; }
    // The module's waits, found in the accesses made so far.
    const WaitWatch& waits() const { return waits_; }
    // The unclaimed accesses so far, by device, in order of each device's first one.
    const std::vector<UnclaimedRange>& Unclaimed() const { return unclaimed_; }

private:
    struct IoClaim {
        uint16_t first;
        uint16_t count;
        IoDevice* device;
    };
    struct MmioClaim {
        uint32_t base;
        uint32_t size;
        MmioDevice* device;
    };

    Bus(Bus&&) = default;
    Bus& operator=(Bus&&) = default;

    IoDevice* FindIo(uint16_t port, uint16_t& first) const {
        if (lastIo_ < io_.size()) {
            const IoClaim& last = io_[lastIo_];
            if (port >= last.first && port - last.first < last.count) {
                first = last.first;
                return last.device;
            }
        }
        return SearchIo(port, first);
    }
    IoDevice* SearchIo(uint16_t port, uint16_t& first) const;
    MmioDevice* FindMem(uint32_t address, uint32_t& offset) const;
    void NoteUnclaimed(AccessKind kind, AccessDir dir, uint32_t address);
    // `cpuid`: the registers of a CPUID record, null for every other kind.
    void Record(AccessKind kind, AccessDir dir, unsigned width, uint32_t address, uint64_t value,
                bool unclaimed, uint64_t cost, const std::array<uint32_t, 4>* cpuid = nullptr);
    [[noreturn]] void WatchdogExpired(AccessKind kind, uint32_t address) const;

    Clock* clock_;
    Trace* trace_;
    WaitWatch waits_;
    std::vector<UnclaimedRange> unclaimed_;
    uint32_t caller_ = 0;
    // Claims never overlap, so the claim that answered last is tried first: the module talks to
    // one device for many accesses in a row (a polled status, a byte transfer).
    std::vector<IoClaim> io_;
    mutable size_t lastIo_ = 0;
    std::vector<MmioClaim> mmio_;
    mutable size_t lastMmio_ = 0;
    std::array<MmioDevice*, 256> pciFunctions_{}; // by device << 3 | function
    std::bitset<256> removedPciFunctions_;        // the same index
    std::array<MmioDevice*, 256> sideband_{};     // by port id
    std::map<uint32_t, std::array<uint32_t, 4>> cpuid_;
    std::map<uint32_t, uint64_t> msrs_;
    std::map<uint32_t, MsrDevice*> msrDevices_;
    uint64_t tscHz_ = 2'000'000'000;
    uint32_t getSecCapabilities_ = GETSEC_CAPABILITIES;
    uint32_t cr4_ = 0;
    uint32_t rdrandFailures_ = 0;
    uint64_t rdrandsFailed_ = 0;
    uint32_t rdrandState_ = 0x2545F491;
    uint64_t watchdogNs_ = 3600'000'000'000;
};

} // namespace vboard
