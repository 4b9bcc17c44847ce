#include "compare/BootComparison.h"

#include "MemoryMap.h"
#include "memory/MemoryPolicy.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <cstddef>
#include <cstring>
#include <regex>
#include <tuple>

namespace vboard {
namespace {

struct PointerField {
    uint32_t offset; // in the record
    uint32_t size;
};

// The memory policy's pool addresses: the two variable copies and block 5's four buffers.
constexpr PointerField MEMORY_POLICY_POOL_POINTERS[] = {
    {offsetof(MemoryPolicyRecord, Block0.MemoryConfigData), 4},
    {offsetof(MemoryPolicyRecord, Block1.SaPegData), 4},
    {offsetof(MemoryPolicyRecord, Block5.SpdData), 4},
    {offsetof(MemoryPolicyRecord, Block5.DqByteMapData), 4},
    {offsetof(MemoryPolicyRecord, Block5.DqsMapData), 4},
    {offsetof(MemoryPolicyRecord, Block5.Rcomp), 4},
};
constexpr PointerField MEMORY_POLICY_CODE_POINTERS = {
    offsetof(MemoryPolicyRecord, Block5.Callbacks), sizeof(MemoryInitCallbacks)};
// The memory code's own debug hook, a board entry wherever each backend put it: both there or
// both absent.
constexpr PointerField MEMORY_POLICY_HOOK_POINTER = {
    offsetof(MemoryPolicyRecord, Block5.DebugHookFunction), 4};

bool SameGuid(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

uint32_t RecordWord(const std::vector<uint8_t>& bytes, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Two boots' values of a pointer agree when both point to one pool offset, or both hold the same
// address outside their pools (null included).
bool SamePointer(uint32_t x, uint32_t xPool, uint32_t y, uint32_t yPool) {
    const std::optional<uint32_t> a = PoolOffset(x, xPool);
    const std::optional<uint32_t> b = PoolOffset(y, yPool);
    return a || b ? a == b : x == y;
}

// A policy record with every 32-bit word that points into the pool replaced by its pool offset.
std::vector<uint8_t> NormalisedRecord(const std::vector<uint8_t>& record, uint32_t pool) {
    std::vector<uint8_t> data = record;
    for (size_t offset = 0; offset + 4 <= data.size(); offset += 4) {
        uint32_t word = 0;
        std::memcpy(&word, &data[offset], 4);
        if (const std::optional<uint32_t> offsetInPool = PoolOffset(word, pool)) {
            std::memcpy(&data[offset], &*offsetInPool, 4);
        }
    }
    return data;
}

// A defect as both backends must report it: the faulting instruction's address differs between
// them (the image's copy in flash, the host build's code), the function it names does not.
std::vector<std::string> NormalisedDefects(const std::vector<std::string>& defects) {
    static const std::regex INSTRUCTION("instruction at 0x[0-9A-F]{8}");
    std::vector<std::string> normalised;
    for (const std::string& defect : defects) {
        normalised.push_back(std::regex_replace(defect, INSTRUCTION, "instruction at <address>"));
    }
    return normalised;
}

class Differences {
public:
    void Check(bool same, std::string what) {
        if (!same) {
            lines_.push_back(std::move(what));
        }
    }
    // Whether the lists have the same length; if not, notes it.
    bool SameLength(size_t a, size_t b, const std::string& what) {
        Check(a == b, what + ": " + std::to_string(a) + " against " + std::to_string(b));
        return a == b;
    }
    std::vector<std::string> Take() { return std::move(lines_); }

private:
    std::vector<std::string> lines_;
};

void CompareMemoryPolicy(const BootRecord& a, const BootRecord& b, Differences& out) {
    if (!out.SameLength(a.memory.policy.has_value(), b.memory.policy.has_value(),
                        "memory policies")) {
        return;
    }
    if (!a.memory.policy) {
        return;
    }
    const MemoryPolicyObservation& x = *a.memory.policy;
    const MemoryPolicyObservation& y = *b.memory.policy;
    if (!out.SameLength(x.bytes.size(), y.bytes.size(), "memory policy bytes") ||
        x.bytes.size() != sizeof(MemoryPolicyRecord)) {
        out.Check(x.bytes.size() == sizeof(MemoryPolicyRecord),
                  "memory policy: not a whole record");
        return;
    }
    std::vector<uint8_t> left = x.bytes;
    std::vector<uint8_t> right = y.bytes;
    for (const PointerField& field : MEMORY_POLICY_POOL_POINTERS) {
        out.Check(SamePointer(RecordWord(left, field.offset), a.poolBase,
                              RecordWord(right, field.offset), b.poolBase),
                  "memory policy: pool pointer at " + std::to_string(field.offset));
        std::memset(left.data() + field.offset, 0, field.size);
        std::memset(right.data() + field.offset, 0, field.size);
    }
    out.Check((RecordWord(left, MEMORY_POLICY_HOOK_POINTER.offset) != 0) ==
                  (RecordWord(right, MEMORY_POLICY_HOOK_POINTER.offset) != 0),
              "memory policy: debug hook");
    std::memset(left.data() + MEMORY_POLICY_HOOK_POINTER.offset, 0,
                MEMORY_POLICY_HOOK_POINTER.size);
    std::memset(right.data() + MEMORY_POLICY_HOOK_POINTER.offset, 0,
                MEMORY_POLICY_HOOK_POINTER.size);
    out.Check(x.callbackNames == y.callbackNames, "memory policy: callbacks");
    std::memset(left.data() + MEMORY_POLICY_CODE_POINTERS.offset, 0,
                MEMORY_POLICY_CODE_POINTERS.size);
    std::memset(right.data() + MEMORY_POLICY_CODE_POINTERS.offset, 0,
                MEMORY_POLICY_CODE_POINTERS.size);
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i]) {
            out.Check(false, "memory policy: first difference at record byte " + std::to_string(i));
            break;
        }
    }
    out.Check(x.spdData.data == y.spdData.data, "memory policy: SPD data");
    out.Check(x.dqByteMap.data == y.dqByteMap.data, "memory policy: DQ byte map");
    out.Check(x.dqsMap.data == y.dqsMap.data, "memory policy: DQS map");
    out.Check(x.rcomp.data == y.rcomp.data, "memory policy: Rcomp");
}

void CompareRequests(const FoundationRequests& a, const FoundationRequests& b, Differences& out) {
    if (out.SameLength(a.allocations.size(), b.allocations.size(), "AllocatePool calls")) {
        for (size_t i = 0; i < a.allocations.size(); ++i) {
            const AllocationRequest& x = a.allocations[i];
            const AllocationRequest& y = b.allocations[i];
            out.Check(std::tie(x.size, x.status) == std::tie(y.size, y.status) &&
                          x.during == y.during,
                      "AllocatePool call " + std::to_string(i + 1));
        }
    }
    if (out.SameLength(a.hobs.size(), b.hobs.size(), "CreateHob calls")) {
        for (size_t i = 0; i < a.hobs.size(); ++i) {
            const HobRequest& x = a.hobs[i];
            const HobRequest& y = b.hobs[i];
            out.Check(std::tie(x.type, x.length, x.status) ==
                              std::tie(y.type, y.length, y.status) &&
                          x.during == y.during,
                      "CreateHob call " + std::to_string(i + 1));
        }
    }
    if (out.SameLength(a.lookups.size(), b.lookups.size(), "LocatePpi calls")) {
        for (size_t i = 0; i < a.lookups.size(); ++i) {
            const PpiLookup& x = a.lookups[i];
            const PpiLookup& y = b.lookups[i];
            out.Check(SameGuid(x.guid, y.guid) && x.status == y.status && x.during == y.during,
                      "LocatePpi call " + std::to_string(i + 1));
        }
    }
    if (out.SameLength(a.neverNotified.size(), b.neverNotified.size(), "notifications never run")) {
        for (size_t i = 0; i < a.neverNotified.size(); ++i) {
            out.Check(SameGuid(a.neverNotified[i], b.neverNotified[i]),
                      "notification never run " + std::to_string(i));
        }
    }
}

void CompareRecords(const Booted& image, const Booted& host, Differences& out) {
    const BootRecord& a = image.record;
    const BootRecord& b = host.record;
    out.Check(NormalisedDefects(a.defects) == NormalisedDefects(b.defects), "defects");
    out.Check(a.entryStatus == b.entryStatus, "entry status");
    out.Check(a.mainSequenceStatus == b.mainSequenceStatus, "main-sequence status");
    out.Check(a.bootMode == b.bootMode, "boot mode");
    out.Check(a.postCodes == b.postCodes, "POST codes");
    out.Check(a.accesses == b.accesses, "access count");
    out.Check(a.virtualTimeNs == b.virtualTimeNs, "virtual time");
    out.Check(a.reset.has_value() == b.reset.has_value() &&
                  (!a.reset || std::tie(a.reset->port, a.reset->value) ==
                                   std::tie(b.reset->port, b.reset->value)),
              "platform reset");
    if (out.SameLength(a.resetsRequested.size(), b.resetsRequested.size(), "reset requests")) {
        for (size_t i = 0; i < a.resetsRequested.size(); ++i) {
            out.Check(std::tie(a.resetsRequested[i].type, a.resetsRequested[i].timeNs) ==
                          std::tie(b.resetsRequested[i].type, b.resetsRequested[i].timeNs),
                      "reset request " + std::to_string(i));
        }
    }
    if (out.SameLength(a.cacheRequests.size(), b.cacheRequests.size(), "cache requests")) {
        for (size_t i = 0; i < a.cacheRequests.size(); ++i) {
            const CacheRequest& x = a.cacheRequests[i];
            const CacheRequest& y = b.cacheRequests[i];
            out.Check(std::tie(x.op, x.base, x.length, x.type) ==
                          std::tie(y.op, y.base, y.length, y.type),
                      "cache request " + std::to_string(i));
        }
    }
    if (out.SameLength(a.pcd.size(), b.pcd.size(), "PCD calls")) {
        for (size_t i = 0; i < a.pcd.size(); ++i) {
            out.Check(std::tie(a.pcd[i].token, a.pcd[i].value) ==
                          std::tie(b.pcd[i].token, b.pcd[i].value),
                      "PCD call " + std::to_string(i));
        }
    }
    if (out.SameLength(a.waits.size(), b.waits.size(), "waits")) {
        for (size_t i = 0; i < a.waits.size(); ++i) {
            const WaitRecord& x = a.waits[i];
            const WaitRecord& y = b.waits[i];
            out.Check(std::tie(x.function, x.attempts, x.startNs, x.virtualNs, x.outcome) ==
                          std::tie(y.function, y.attempts, y.startNs, y.virtualNs, y.outcome),
                      "wait " + std::to_string(i));
        }
    }
    CompareRequests(a.requests, b.requests, out);
    if (out.SameLength(a.unclaimed.size(), b.unclaimed.size(), "unclaimed devices")) {
        for (size_t i = 0; i < a.unclaimed.size(); ++i) {
            const UnclaimedAccesses& x = a.unclaimed[i];
            const UnclaimedAccesses& y = b.unclaimed[i];
            out.Check(std::tie(x.device, x.reads, x.writes) ==
                          std::tie(y.device, y.reads, y.writes),
                      "unclaimed device " + std::to_string(i));
        }
    }
    out.Check(a.rdrandsFailed == b.rdrandsFailed, "RDRAND failures");
    out.Check(a.degraded == b.degraded, "degraded");
    if (out.SameLength(a.ppis.size(), b.ppis.size(), "PPIs")) {
        for (size_t i = 0; i < a.ppis.size(); ++i) {
            const std::string x = image.normalise(a.ppis[i].descriptor) + " -> " +
                                  image.normalise(a.ppis[i].interface);
            const std::string y =
                host.normalise(b.ppis[i].descriptor) + " -> " + host.normalise(b.ppis[i].interface);
            out.Check(SameGuid(a.ppis[i].guid, b.ppis[i].guid) &&
                          a.ppis[i].installedByModule == b.ppis[i].installedByModule && x == y,
                      "PPI " + std::to_string(i) + ": " + x + " against " + y);
        }
    }
    if (out.SameLength(a.ppiData.size(), b.ppiData.size(), "policy records")) {
        for (size_t i = 0; i < a.ppiData.size(); ++i) {
            const bool sameGuid = SameGuid(a.ppiData[i].guid, b.ppiData[i].guid);
            // The memory policy's addresses lie at unaligned offsets and include code
            // addresses: CompareMemoryPolicy compares it field by field.
            out.Check(sameGuid && (SameGuid(a.ppiData[i].guid, MEMORY_POLICY_PPI_GUID) ||
                                   NormalisedRecord(a.ppiData[i].data, a.poolBase) ==
                                       NormalisedRecord(b.ppiData[i].data, b.poolBase)),
                      "policy record " + std::to_string(i));
        }
    }
    CompareMemoryPolicy(a, b, out);
    if (out.SameLength(a.hobs.size(), b.hobs.size(), "HOBs")) {
        for (size_t i = 0; i < a.hobs.size(); ++i) {
            const HobRecord& x = a.hobs[i];
            const HobRecord& y = b.hobs[i];
            out.Check(x.address - a.hobs[0].address == y.address - b.hobs[0].address &&
                          std::tie(x.type, x.length) == std::tie(y.type, y.length) &&
                          NormalisedHobData(x) == NormalisedHobData(y) &&
                          x.guid.has_value() == y.guid.has_value() &&
                          (!x.guid || SameGuid(*x.guid, *y.guid)),
                      "HOB " + std::to_string(i));
        }
    }
}

void CompareTraces(const Booted& a, const Booted& b, Differences& out) {
    if (out.SameLength(a.trace.size(), b.trace.size(), "trace records kept")) {
        for (size_t i = 0; i < a.trace.size(); ++i) {
            const TraceRecord& x = a.trace[i];
            const TraceRecord& y = b.trace[i];
            if (std::tie(x.seq, x.timeNs, x.kind, x.dir, x.width, x.unclaimed, x.address, x.value,
                         x.cpuid) != std::tie(y.seq, y.timeNs, y.kind, y.dir, y.width, y.unclaimed,
                                              y.address, y.value, y.cpuid)) {
                out.Check(false, "first difference at trace record " + std::to_string(i));
                break;
            }
        }
    }
    out.Check(a.digest == b.digest, "trace digest");
}

} // namespace

std::optional<uint32_t> PoolOffset(uint32_t address, uint32_t poolBase) {
    const uint32_t offset = address - poolBase;
    if (address == 0 || poolBase == 0 || offset >= PEI_POOL_SIZE) {
        return std::nullopt;
    }
    return offset;
}

std::vector<uint8_t> NormalisedHobData(const HobRecord& hob) {
    std::vector<uint8_t> data = hob.data;
    if (hob.type != HOB_TYPE_HANDOFF ||
        data.size() + sizeof(HobHeader) < sizeof(HobHandoffInfoTable)) {
        return data;
    }
    constexpr size_t BOTTOM = offsetof(HobHandoffInfoTable, EfiMemoryBottom) - sizeof(HobHeader);
    uint64_t bottom = 0;
    std::memcpy(&bottom, &data[BOTTOM], 8);
    for (size_t field = offsetof(HobHandoffInfoTable, EfiMemoryTop);
         field < sizeof(HobHandoffInfoTable); field += 8) {
        uint64_t address = 0;
        std::memcpy(&address, &data[field - sizeof(HobHeader)], 8);
        address -= bottom;
        std::memcpy(&data[field - sizeof(HobHeader)], &address, 8);
    }
    return data;
}

std::vector<std::string> BootDifferences(const Booted& a, const Booted& b) {
    Differences out;
    CompareRecords(a, b, out);
    CompareTraces(a, b, out);
    return out.Take();
}

} // namespace vboard
