/*
 * Routes port, memory, MSR, CPUID and TSC accesses to the model that claims the address and
 * answers those that nobody claims. Models register through the Map calls. An access then finds
 * its device, carries out the read or write and passes through Record, which traces it, advances
 * the virtual clock, feeds the wait detection and ends the boot once the watchdog limit is passed.
 * RdRand and GetSec bypass Record, so they leave no trace and take no virtual time.
 */
#include "bus/Bus.h"

#include "bus/BootAbort.h"
#include "bus/TimeScale.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace vboard {

namespace {

constexpr uint32_t SMX_CPUID_BIT = 1u << 6;

[[noreturn]] void RefuseWidth(const char* what, unsigned width) {
    throw std::invalid_argument(std::string(what) + " access of width " + std::to_string(width));
}

void CheckIoWidth(unsigned width) {
    if (width != 8 && width != 16 && width != 32) {
        RefuseWidth("I/O", width);
    }
}

void CheckMemWidth(unsigned width) {
    if (width != 8 && width != 16 && width != 32 && width != 64) {
        RefuseWidth("memory", width);
    }
}

// The ranges are half open: ports 0x60 to 0x6F and 0x70 to 0x7F touch without overlapping. 64-bit
// sums keep the end of a range that reaches 4 GiB from wrapping to 0.
bool Overlaps(uint64_t base, uint64_t size, uint64_t otherBase, uint64_t otherSize) {
    return base < otherBase + otherSize && otherBase < base + size;
}

// Subtracting after the lower-bound check avoids base + size, which would wrap in 32 bits for a
// window ending at 4 GiB.
bool InWindow(uint32_t address, uint32_t base, uint32_t size) {
    return address >= base && address - base < size;
}

const char* KindName(AccessKind kind) {
    switch (kind) {
    case AccessKind::Io:
        return "port";
    case AccessKind::Mem:
        return "memory";
    case AccessKind::Msr:
        return "MSR";
    case AccessKind::Cpuid:
        return "CPUID leaf";
    case AccessKind::Tsc:
        return "TSC";
    }
    return "?";
}

} // namespace

// An overlap returns false so that the caller can react to it, while a range outside the port
// space throws. The claim keeps a plain pointer: the device must stay alive until it is unmapped.
bool Bus::TryMapIo(uint16_t firstPort, uint16_t portCount, IoDevice& device) {
    // The 32-bit sum lets a claim end exactly at the top: port 0xFFFF with count 1 gives 0x10000
    // and passes, count 2 is refused.
    if (portCount == 0 || uint32_t{firstPort} + portCount > 0x10000) {
        throw std::logic_error("I/O claim outside the port space");
    }
    for (const IoClaim& claim : io_) {
        if (Overlaps(firstPort, portCount, claim.first, claim.count)) {
            return false;
        }
    }
    io_.push_back({firstPort, portCount, &device});
    return true;
}

void Bus::MapIo(uint16_t firstPort, uint16_t portCount, IoDevice& device) {
    if (!TryMapIo(firstPort, portCount, device)) {
        throw std::logic_error("I/O claim at port " + std::to_string(firstPort) +
                               " overlaps another model");
    }
}

bool Bus::TryMapMmio(uint32_t base, uint32_t size, MmioDevice& device) {
    if (size == 0 || uint64_t{base} + size > 0x1'0000'0000ull) {
        throw std::logic_error("memory claim outside the 4 GiB space");
    }
    // The PCI Express and sideband windows count as taken, because FindMem tests them first and
    // would never reach a device claimed inside them.
    for (const MemoryRange& range : DecodedMemoryRanges()) {
        if (Overlaps(base, size, range.base, range.size)) {
            return false;
        }
    }
    mmio_.push_back({base, size, &device});
    return true;
}

void Bus::MapMmio(uint32_t base, uint32_t size, MmioDevice& device) {
    if (!TryMapMmio(base, size, device)) {
        throw std::logic_error("memory claim at " + std::to_string(base) +
                               " overlaps another model or window");
    }
}

void Bus::UnmapIo(IoDevice& device) {
    std::erase_if(io_, [&](const IoClaim& claim) { return claim.device == &device; });
}

// Removing claims can leave lastMmio_ past the end or on another device; FindMem checks for both
// before it uses the index.
void Bus::UnmapMmio(MmioDevice& device) {
    std::erase_if(mmio_, [&](const MmioClaim& claim) { return claim.device == &device; });
}

void Bus::MapPciFunction(uint8_t device, uint8_t function, MmioDevice& configSpace) {
    if (device >= 32 || function >= 8) {
        throw std::logic_error("PCI function outside bus 0's 32 devices of 8 functions");
    }
    // A removed function ignores the mapping without an error, so the code that maps a model need
    // not know which functions the board lacks.
    if (removedPciFunctions_.test(device << 3 | function)) {
        return;
    }
    // The table index is the device times 8 plus the function: device 31, function 4 is slot 252.
    // FindMem takes the same number from bits 19:12 of the address.
    MmioDevice*& slot = pciFunctions_[device << 3 | function];
    if (slot != nullptr) {
        throw std::logic_error("PCI function " + std::to_string(device) + "." +
                               std::to_string(function) + " mapped twice");
    }
    slot = &configSpace;
}

void Bus::UnmapPciFunction(uint8_t device, uint8_t function) {
    if (device < 32 && function < 8) {
        pciFunctions_[device << 3 | function] = nullptr;
    }
}

// Works before or after the model is mapped: the mark blocks later mappings and the call below
// drops a present one. UnmapPciFunction alone leaves the function free to be mapped again.
void Bus::RemovePciFunction(uint8_t device, uint8_t function) {
    if (device < 32 && function < 8) {
        removedPciFunctions_.set(device << 3 | function);
    }
    UnmapPciFunction(device, function);
}

// Walking the table by index gives the functions in order of device, then function.
std::vector<std::pair<uint8_t, uint8_t>> Bus::PciFunctions() const {
    std::vector<std::pair<uint8_t, uint8_t>> functions;
    for (size_t key = 0; key < pciFunctions_.size(); ++key) {
        if (pciFunctions_[key] != nullptr) {
            functions.emplace_back(static_cast<uint8_t>(key >> 3), static_cast<uint8_t>(key & 7));
        }
    }
    return functions;
}

// A second device for the same port id is refused rather than replacing the first.
void Bus::MapSideband(uint8_t portId, MmioDevice& registers) {
    MmioDevice*& slot = sideband_[portId];
    if (slot != nullptr) {
        throw std::logic_error("sideband port id " + std::to_string(portId) + " mapped twice");
    }
    slot = &registers;
}

// Both windows are listed even when nothing is mapped in them, since their addresses are decoded
// there in any case. The result is sorted by base, not by the order of the claims.
std::vector<MemoryRange> Bus::DecodedMemoryRanges() const {
    std::vector<MemoryRange> ranges{{PCI_EXPRESS_WINDOW_BASE, PCI_EXPRESS_WINDOW_SIZE},
                                    {SIDEBAND_WINDOW_BASE, SIDEBAND_WINDOW_SIZE}};
    for (const MmioClaim& claim : mmio_) {
        ranges.push_back({claim.base, claim.size});
    }
    std::ranges::sort(ranges, {}, &MemoryRange::base);
    return ranges;
}

// Remembers the place of the claim it found in lastIo_ and returns the claim's first port, from
// which the caller works out the offset. On a miss, `first` and lastIo_ stay as they were.
IoDevice* Bus::SearchIo(uint16_t port, uint16_t& first) const {
    const auto found = std::ranges::find_if(io_, [&](const IoClaim& claim) {
        return port >= claim.first && port - claim.first < claim.count;
    });
    if (found == io_.end()) {
        return nullptr;
    }
    lastIo_ = static_cast<size_t>(found - io_.begin());
    first = found->first;
    return found->device;
}

// Finds the device for an address and the register offset within it. nullptr means unclaimed;
// `offset` may have been set even then, as for an empty PCI slot, so the caller must test the
// pointer first.
MmioDevice* Bus::FindMem(uint32_t address, uint32_t& offset) const {
    if (InWindow(address, PCI_EXPRESS_WINDOW_BASE, PCI_EXPRESS_WINDOW_SIZE)) {
        // Bits 27:20 are the bus; only bus 0 exists on this board.
        if (((address - PCI_EXPRESS_WINDOW_BASE) >> 20) != 0) {
            return nullptr;
        }
        // The low 12 bits are the register and the next 8 the slot: an address ending in FC010 is
        // register 0x10 of slot 0xFC, device 31, function 4.
        offset = address & 0xFFF;
        return pciFunctions_[(address >> 12) & 0xFF];
    }
    if (InWindow(address, SIDEBAND_WINDOW_BASE, SIDEBAND_WINDOW_SIZE)) {
        // An address ending in AF0084 is register 0x84 of port id 0xAF.
        offset = address & 0xFFFF;
        return sideband_[(address >> 16) & 0xFF];
    }
    const auto claims = [&](const MmioClaim& claim) {
        return InWindow(address, claim.base, claim.size);
    };
    // Repeated accesses to one device skip the search. The size test must come first, as the
    // remembered index may lie past the end of a shortened list.
    if (lastMmio_ >= mmio_.size() || !claims(mmio_[lastMmio_])) {
        const auto found = std::ranges::find_if(mmio_, claims);
        if (found == mmio_.end()) {
            return nullptr;
        }
        lastMmio_ = static_cast<size_t>(found - mmio_.begin());
    }
    offset = address - mmio_[lastMmio_].base;
    return mmio_[lastMmio_].device;
}

// Out of the access path: building the message is costly, and it ends the boot.
[[noreturn]] [[gnu::noinline]] void Bus::WatchdogExpired(AccessKind kind, uint32_t address) const {
    char last[48];
    std::snprintf(last, sizeof last, "%s 0x%X", KindName(kind), address);
    throw BootAbort("watchdog: " + std::to_string(watchdogNs_) +
                    " ns of virtual time passed and the boot has not ended; last access: " + last);
}

// Counts missed accesses by range instead of keeping each one, so polling an absent register adds
// to one entry. Sideband addresses are grouped by port id, other memory by 4 KiB page, and ports
// stay exact: 0xFE028010 and 0xFE028FFC both count under 0xFE028000.
void Bus::NoteUnclaimed(AccessKind kind, AccessDir dir, uint32_t address) {
    uint32_t base = address;
    if (kind == AccessKind::Mem) {
        base &= InWindow(address, SIDEBAND_WINDOW_BASE, SIDEBAND_WINDOW_SIZE)
                    ? ~(SIDEBAND_PORT_SIZE - 1)
                    : ~uint32_t{0xFFF};
    }
    auto range = std::ranges::find_if(
        unclaimed_, [&](const UnclaimedRange& r) { return r.kind == kind && r.base == base; });
    if (range == unclaimed_.end()) {
        // New ranges go to the end, which keeps the list in the order of the first miss.
        range = unclaimed_.insert(unclaimed_.end(), UnclaimedRange{kind, base});
    }
    ++(dir == AccessDir::Read ? range->reads : range->writes);
}

// Inline in each access: the record is built in the trace's storage and observed by the wait
// detection there.
[[gnu::always_inline]] inline void Bus::Record(AccessKind kind, AccessDir dir, unsigned width,
                                               uint32_t address, uint64_t value, bool unclaimed,
                                               uint64_t cost,
                                               const std::array<uint32_t, 4>* cpuid) {
    trace_->Emplace([&](TraceRecord & record) __attribute__((always_inline)) {
        // The time is taken before the cost is added, so a record shows when its access began; the
        // wait detection below also gets the time at which it ended.
        record.timeNs = clock_->Now();
        record.kind = kind;
        record.dir = dir;
        record.width = static_cast<uint8_t>(width);
        record.unclaimed = unclaimed;
        record.address = address;
        record.value = value;
        if (cpuid != nullptr) {
            record.cpuid = *cpuid;
        }
        clock_->Advance(cost);
        if (unclaimed) {
            NoteUnclaimed(kind, dir, address);
        }
        waits_.Observe(record, clock_->Now(), dir == AccessDir::Read ? caller_ : 0);
    });
    // The caller belongs to one access only; left set, it would be credited to the next read as
    // well.
    caller_ = 0;
    // Tested after the record is stored, so the access that passes the limit is in the trace.
    // Reaching the limit exactly does not end the boot.
    if (clock_->Now() > watchdogNs_) {
        WatchdogExpired(kind, address);
    }
}

uint32_t Bus::IoRead(uint16_t port, unsigned width) {
    CheckIoWidth(width);
    uint16_t first = 0;
    IoDevice* device = FindIo(port, first);
    // An unclaimed port reads as all ones of the access width, 0xFF for 8 bits; a device's answer
    // is cut to the width as well.
    const uint32_t value = static_cast<uint32_t>(
        (device != nullptr ? device->IoRead(port - first, width) : ~0u) & AllOnes(width));
    Record(AccessKind::Io, AccessDir::Read, width, port, value, device == nullptr,
           clock_->Costs().io);
    return value;
}

void Bus::IoWrite(uint16_t port, unsigned width, uint32_t value) {
    CheckIoWidth(width);
    // Cut first, so that the device and the trace see the same value: 0x1234 written with width 8
    // is 0x34.
    value = static_cast<uint32_t>(value & AllOnes(width));
    uint16_t first = 0;
    IoDevice* device = FindIo(port, first);
    // The device acts before Record advances the clock, so the cost of the write is added after
    // its effect.
    try {
        if (device != nullptr) {
            device->IoWrite(port - first, width, value);
        }
    } catch (...) {
        // A write that ends the boot (a reset) still happened and belongs in the trace.
        Record(AccessKind::Io, AccessDir::Write, width, port, value, false, clock_->Costs().io);
        throw;
    }
    Record(AccessKind::Io, AccessDir::Write, width, port, value, device == nullptr,
           clock_->Costs().io);
}

uint64_t Bus::MemRead(uint32_t address, unsigned width) {
    CheckMemWidth(width);
    uint32_t offset = 0;
    MmioDevice* device = FindMem(address, offset);
    const uint64_t value =
        (device != nullptr ? device->MmioRead(offset, width) : ~0ull) & AllOnes(width);
    Record(AccessKind::Mem, AccessDir::Read, width, address, value, device == nullptr,
           clock_->Costs().mem);
    return value;
}

void Bus::MemWrite(uint32_t address, unsigned width, uint64_t value) {
    CheckMemWidth(width);
    value &= AllOnes(width);
    uint32_t offset = 0;
    MmioDevice* device = FindMem(address, offset);
    try {
        if (device != nullptr) {
            device->MmioWrite(offset, width, value);
        }
    } catch (...) {
        // If this access also passes the watchdog limit, the BootAbort thrown by Record leaves in
        // place of the exception being handled.
        Record(AccessKind::Mem, AccessDir::Write, width, address, value, false,
               clock_->Costs().mem);
        throw;
    }
    Record(AccessKind::Mem, AccessDir::Write, width, address, value, device == nullptr,
           clock_->Costs().mem);
}

// A leaf with no entry reads as four zeros and is not counted as unclaimed. The record's value
// holds the first register only, so the full set is passed along too.
std::array<uint32_t, 4> Bus::Cpuid(uint32_t leaf) {
    auto it = cpuid_.find(leaf);
    const std::array<uint32_t, 4> registers =
        it == cpuid_.end() ? std::array<uint32_t, 4>{} : it->second;
    Record(AccessKind::Cpuid, AccessDir::Read, 32, leaf, registers[0], false, clock_->Costs().cpuid,
           &registers);
    return registers;
}

void Bus::MapMsr(uint32_t index, MsrDevice& device) {
    // emplace changes nothing when the index is taken, so the first device stays mapped when this
    // throws.
    if (!msrDevices_.emplace(index, &device).second) {
        throw std::logic_error("two models claim MSR " + std::to_string(index));
    }
}

// A mapped device takes precedence over a stored value, and an MSR with neither reads 0. find is
// used rather than [], which would create an entry on a read.
uint64_t Bus::ReadMsr(uint32_t index) {
    const auto device = msrDevices_.find(index);
    const auto it = msrs_.find(index);
    const uint64_t value = device != msrDevices_.end() ? device->second->MsrRead(index)
                           : it == msrs_.end()         ? 0
                                                       : it->second;
    Record(AccessKind::Msr, AccessDir::Read, 64, index, value, false, clock_->Costs().msr);
    return value;
}

// Without a device the value is simply stored, and a later ReadMsr returns it.
void Bus::WriteMsr(uint32_t index, uint64_t value) {
    const auto device = msrDevices_.find(index);
    if (device != msrDevices_.end()) {
        device->second->MsrWrite(index, value);
    } else {
        msrs_[index] = value;
    }
    Record(AccessKind::Msr, AccessDir::Write, 64, index, value, false, clock_->Costs().msr);
}

uint64_t Bus::ReadTsc() {
    // Computed before Record adds this read's own cost, so the cost shows up in the next read.
    const uint64_t value = TicksAt(clock_->Now(), tscHz_);
    Record(AccessKind::Tsc, AccessDir::Read, 64, 0, value, false, clock_->Costs().tsc);
    return value;
}

// Fails for the configured number of attempts first, then delivers numbers. rdrandsFailed_ keeps
// the count of failures, since no trace record shows them.
bool Bus::RdRand(uint32_t* value) {
    if (rdrandFailures_ > 0) {
        --rdrandFailures_;
        ++rdrandsFailed_;
        *value = 0; // RDRAND clears its destination when it has no entropy
        return false;
    }
    // A xorshift step: the same starting state gives the same numbers on each run. State 1 becomes
    // 0x2001 and then 0x42021. The state must not be 0, which these shifts would leave at 0 for
    // good.
    rdrandState_ ^= rdrandState_ << 13;
    rdrandState_ ^= rdrandState_ >> 17;
    rdrandState_ ^= rdrandState_ << 5;
    *value = rdrandState_;
    return true;
}

// Answers leaf 0 only, and ends the boot with BootAbort where the processor would raise an
// invalid-opcode fault.
uint32_t Bus::GetSec(uint32_t eax, uint32_t ebx) {
    auto leaf1 = cpuid_.find(1);
    // Element 2 is ECX of leaf 1, which reports SMX. The table is searched directly because
    // Cpuid() would add an access to the trace.
    if (leaf1 == cpuid_.end() || (leaf1->second[2] & SMX_CPUID_BIT) == 0) {
        throw BootAbort("GETSEC on a processor without SMX: #UD");
    }
    if ((cr4_ & CR4_SMXE) == 0) {
        throw BootAbort("GETSEC with CR4.SMXE clear: #UD");
    }
    if (eax != 0) {
        throw BootAbort("GETSEC leaf " + std::to_string(eax) + " is not modelled");
    }
    // Capability words past index 0 are reserved and read 0.
    return ebx == 0 ? getSecCapabilities_ : 0;
}

} // namespace vboard
