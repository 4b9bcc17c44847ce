// Booting one scenario on a backend, and comparing two boots the way the two backends must
// agree: the same trace record for record, and the same report once addresses are normalised
// (a pool address as its pool offset, a code address as the function it names, the hand-off
// HOB's memory bounds as offsets from the bottom of PEI memory, a defect's instruction address
// as the function it names); the waits the bus found, with the functions that polled.
#pragma once

#include "Board.h"
#include "MemoryMap.h"
#include "devices/BoardModels.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"
#include "scenario/MemoryPolicyMatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

// The pool is the top of PEI memory, above the HOB list. Only an address inside it is a pool
// address: on the host the allocator may place other guest regions just above the pool.
inline constexpr uint32_t POOL_SIZE = vboard::PEI_MEMORY_SIZE - vboard::HOB_LIST_CAPACITY;

struct Booted {
    vboard::BootRecord record;
    std::vector<vboard::TraceRecord> trace;
    uint64_t digest = 0;
    // Code addresses named as the function, pool addresses as their pool offset.
    std::function<std::string(uint32_t)> normalise;
};

using GuestMaker = std::function<std::unique_ptr<vboard::Guest>(vboard::Bus&)>;
// Adjusts the board's models before the module runs (wake status, power loss...).
using PowerOn = std::function<void(vboard::BoardModels&)>;

inline Booted BootWith(const vboard::Scenario& scenario, const GuestMaker& make,
                       const PowerOn& powerOn = {}) {
    vboard::Board board(scenario);
    if (powerOn) {
        powerOn(board.models());
    }
    const std::unique_ptr<vboard::Guest> guest = make(board.bus());
    Booted booted;
    booted.record = board.Boot(*guest);
    booted.trace = board.trace().Records();
    booted.digest = board.trace().Digest();
    const uint32_t pool = booted.record.poolBase;
    std::map<uint32_t, std::string> names;
    for (const vboard::PpiRecord& ppi : booted.record.ppis) {
        for (uint32_t address : {ppi.descriptor, ppi.interface}) {
            const std::string function = guest->ModuleFunctionAt(address);
            names[address] = !function.empty()            ? function
                             : address - pool < POOL_SIZE ? "pool+" + std::to_string(address - pool)
                                                          : "module data";
        }
    }
    booted.normalise = [names](uint32_t address) { return names.at(address); };
    return booted;
}

inline Booted BootOnHost(const vboard::Scenario& scenario, const PowerOn& powerOn = {}) {
    return BootWith(
        scenario, [](vboard::Bus&) { return vboard::MakeHostGuest(); }, powerOn);
}

inline Booted BootOnImage(const vboard::Scenario& scenario, uint32_t base,
                          const PowerOn& powerOn = {}) {
    return BootWith(
        scenario,
        [base](vboard::Bus& bus) {
            return vboard::MakeModuleImageGuest(bus, MODULE_IMAGE_DIR, base);
        },
        powerOn);
}

inline std::vector<uint8_t> NormalisedData(const vboard::HobRecord& hob) {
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

// A policy record with every 32-bit word that points into the pool replaced by its pool offset.
inline std::vector<uint8_t> NormalisedRecord(const std::vector<uint8_t>& record, uint32_t pool) {
    std::vector<uint8_t> data = record;
    for (size_t offset = 0; offset + 4 <= data.size(); offset += 4) {
        uint32_t word = 0;
        std::memcpy(&word, &data[offset], 4);
        if (word - pool < POOL_SIZE) {
            word -= pool;
            std::memcpy(&data[offset], &word, 4);
        }
    }
    return data;
}

// A defect as both backends must report it: the faulting instruction's address differs between
// them (the image's copy in flash, the host build's code), the function it names does not.
inline std::vector<std::string> NormalisedDefects(const std::vector<std::string>& defects) {
    static const std::regex INSTRUCTION("instruction at 0x[0-9A-F]{8}");
    std::vector<std::string> normalised;
    for (const std::string& defect : defects) {
        normalised.push_back(std::regex_replace(defect, INSTRUCTION, "instruction at <address>"));
    }
    return normalised;
}

inline void ExpectSameBoot(const Booted& image, const Booted& host) {
    const vboard::BootRecord& a = image.record;
    const vboard::BootRecord& b = host.record;
    EXPECT_EQ(NormalisedDefects(a.defects), NormalisedDefects(b.defects));
    EXPECT_EQ(a.entryStatus, b.entryStatus);
    EXPECT_EQ(a.mainSequenceStatus, b.mainSequenceStatus);
    EXPECT_EQ(a.bootMode, b.bootMode);
    EXPECT_EQ(a.postCodes, b.postCodes);
    EXPECT_EQ(a.accesses, b.accesses);
    EXPECT_EQ(a.virtualTimeNs, b.virtualTimeNs);
    EXPECT_EQ(a.reset.has_value(), b.reset.has_value());
    if (a.reset && b.reset) {
        EXPECT_EQ(std::tie(a.reset->port, a.reset->value), std::tie(b.reset->port, b.reset->value));
    }
    ASSERT_EQ(a.resetsRequested.size(), b.resetsRequested.size());
    for (size_t i = 0; i < a.resetsRequested.size(); ++i) {
        EXPECT_EQ(a.resetsRequested[i].type, b.resetsRequested[i].type);
    }
    ASSERT_EQ(a.cacheRequests.size(), b.cacheRequests.size());
    for (size_t i = 0; i < a.cacheRequests.size(); ++i) {
        const vboard::CacheRequest& x = a.cacheRequests[i];
        const vboard::CacheRequest& y = b.cacheRequests[i];
        EXPECT_EQ(std::tie(x.op, x.base, x.length, x.type),
                  std::tie(y.op, y.base, y.length, y.type));
    }
    ASSERT_EQ(a.pcd.size(), b.pcd.size());
    for (size_t i = 0; i < a.pcd.size(); ++i) {
        EXPECT_EQ(std::tie(a.pcd[i].token, a.pcd[i].value),
                  std::tie(b.pcd[i].token, b.pcd[i].value));
    }
    ASSERT_EQ(a.waits.size(), b.waits.size());
    for (size_t i = 0; i < a.waits.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "wait " << i);
        EXPECT_EQ(std::tie(a.waits[i].function, a.waits[i].attempts, a.waits[i].startNs,
                           a.waits[i].virtualNs, a.waits[i].outcome),
                  std::tie(b.waits[i].function, b.waits[i].attempts, b.waits[i].startNs,
                           b.waits[i].virtualNs, b.waits[i].outcome));
    }
    ASSERT_EQ(a.ppis.size(), b.ppis.size());
    for (size_t i = 0; i < a.ppis.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "PPI " << i);
        EXPECT_EQ(std::memcmp(&a.ppis[i].guid, &b.ppis[i].guid, sizeof(Guid)), 0);
        EXPECT_EQ(a.ppis[i].installedByModule, b.ppis[i].installedByModule);
        EXPECT_EQ(image.normalise(a.ppis[i].descriptor), host.normalise(b.ppis[i].descriptor));
        EXPECT_EQ(image.normalise(a.ppis[i].interface), host.normalise(b.ppis[i].interface));
    }
    ASSERT_EQ(a.ppiData.size(), b.ppiData.size());
    for (size_t i = 0; i < a.ppiData.size(); ++i) {
        SCOPED_TRACE("policy record " + std::to_string(i));
        EXPECT_EQ(std::memcmp(&a.ppiData[i].guid, &b.ppiData[i].guid, sizeof(Guid)), 0);
        // The memory policy's addresses lie at unaligned offsets and include code addresses:
        // ExpectSameMemoryPolicy compares it field by field.
        if (std::memcmp(&a.ppiData[i].guid, &MEMORY_POLICY_PPI_GUID, sizeof(Guid)) != 0) {
            EXPECT_EQ(NormalisedRecord(a.ppiData[i].data, a.poolBase),
                      NormalisedRecord(b.ppiData[i].data, b.poolBase));
        }
    }
    ExpectSameMemoryPolicy(a, b);
    ASSERT_EQ(a.hobs.size(), b.hobs.size());
    for (size_t i = 0; i < a.hobs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "HOB " << i);
        EXPECT_EQ(a.hobs[i].address - a.hobs[0].address, b.hobs[i].address - b.hobs[0].address);
        EXPECT_EQ(std::tie(a.hobs[i].type, a.hobs[i].length),
                  std::tie(b.hobs[i].type, b.hobs[i].length));
        EXPECT_EQ(NormalisedData(a.hobs[i]), NormalisedData(b.hobs[i]));
        EXPECT_EQ(a.hobs[i].guid.has_value(), b.hobs[i].guid.has_value());
        if (a.hobs[i].guid && b.hobs[i].guid) {
            EXPECT_EQ(std::memcmp(&*a.hobs[i].guid, &*b.hobs[i].guid, sizeof(Guid)), 0);
        }
    }
    ASSERT_EQ(image.trace.size(), host.trace.size());
    for (size_t i = 0; i < image.trace.size(); ++i) {
        const vboard::TraceRecord& x = image.trace[i];
        const vboard::TraceRecord& y = host.trace[i];
        ASSERT_EQ(std::tie(x.seq, x.timeNs, x.kind, x.dir, x.width, x.unclaimed, x.address, x.value,
                           x.cpuid),
                  std::tie(y.seq, y.timeNs, y.kind, y.dir, y.width, y.unclaimed, y.address, y.value,
                           y.cpuid))
            << "first difference at trace record " << i;
    }
    EXPECT_EQ(image.digest, host.digest);
}
