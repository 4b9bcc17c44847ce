// A hand-made boot for the report tests: a record of every kind the reports render.
#pragma once

#include "BootRecord.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <cstring>
#include <vector>

namespace sim {

inline constexpr Guid UNKNOWN_GUID = {
    0xA1B2C3D4, 0x0E0F, 0xABCD, {0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD}};

// A HOB as the board records it: everything after the 8-byte header.
template <typename T>
vboard::HobRecord HobOf(uint32_t address, const T& hob) {
    vboard::HobRecord record;
    record.address = address;
    // The type is read from the first bytes of the HOB, so T must begin with a HobHeader whose
    // type is already filled in. The length comes from sizeof(T), not from that header.
    std::memcpy(&record.type, &hob, sizeof record.type);
    record.length = sizeof(T);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&hob);
    record.data.assign(bytes + sizeof(HobHeader), bytes + sizeof(T));
    return record;
}

inline vboard::HobRecord GuidHob(uint32_t address, const Guid& guid, std::vector<uint8_t> data) {
    vboard::HobRecord record;
    record.address = address;
    record.type = HOB_TYPE_GUID_EXTENSION;
    // 24 is the 8-byte header plus the 16-byte GUID, and the total is rounded up to a multiple of
    // 8. Ten data bytes give (24 + 10 + 7) / 8 * 8 = 40, so the record holds 16 data bytes, the
    // last six of them zero.
    record.length = static_cast<uint16_t>((24 + data.size() + 7) / 8 * 8);
    record.guid = guid;
    data.resize(record.length - 24, 0);
    record.data = std::move(data);
    return record;
}

// Returns a fresh record on each call, so a test can change its copy freely. The HOBs lie end to
// end: each address is the one before plus that HOB's length, so a change of size moves all that
// follow.
inline vboard::BootRecord SampleBoot() {
    vboard::BootRecord boot;
    boot.scenario = "sample";
    boot.backend = "host";
    boot.entryStatus = STATUS_SUCCESS;
    boot.bootMode = BOOT_ON_S3_RESUME;
    boot.postCodes = {0xBD40, 0x0012};
    boot.ppis = {{READ_ONLY_VARIABLE2_PPI_GUID, false, 0x1000, 0x1100},
                 {UNKNOWN_GUID, true, 0x2000, 0x2100}};

    HobHandoffInfoTable handoff{};
    handoff.Header = {HOB_TYPE_HANDOFF, sizeof handoff, 0};
    handoff.Version = 9;
    handoff.BootMode = BOOT_ON_S3_RESUME;
    handoff.EfiMemoryTop = 0xFEF80000;
    handoff.EfiMemoryBottom = 0xFEF00000;
    handoff.EfiFreeMemoryTop = 0xFEF7F000;
    handoff.EfiFreeMemoryBottom = 0xFEF00200;
    // The end of the list is 8 bytes below the free memory bottom, the room a HOB of only a header
    // takes.
    handoff.EfiEndOfHobList = 0xFEF001F8;
    boot.hobs.push_back(HobOf(0xFEF00000, handoff));
    // Two records share one GUID, so a report can't treat the GUID as a unique key. They differ in
    // bytes 2 and 8.
    boot.hobs.push_back(GuidHob(0xFEF00038, PLATFORM_INFO_HOB_GUID,
                                {0x01, 0x01, 0x57, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00}));
    boot.hobs.push_back(GuidHob(0xFEF00060, PLATFORM_INFO_HOB_GUID,
                                {0x01, 0x01, 0x42, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00}));

    HobResourceDescriptor resource{};
    resource.Header = {HOB_TYPE_RESOURCE_DESCRIPTOR, sizeof resource, 0};
    resource.ResourceType = RESOURCE_MEMORY_MAPPED_IO;
    resource.ResourceAttribute = RESOURCE_ATTRIBUTE_PRESENT | RESOURCE_ATTRIBUTE_INITIALIZED |
                                 RESOURCE_ATTRIBUTE_UNCACHEABLE;
    resource.PhysicalStart = 0xE0000000;
    resource.ResourceLength = 0x10000000;
    boot.hobs.push_back(HobOf(0xFEF00088, resource));

    HobMemoryAllocation allocation{};
    allocation.Header = {HOB_TYPE_MEMORY_ALLOCATION, sizeof allocation, 0};
    allocation.MemoryBaseAddress = 0xFED00000;
    allocation.MemoryLength = 0x4000;
    allocation.MemoryType = MEMORY_TYPE_MEMORY_MAPPED_IO;
    boot.hobs.push_back(HobOf(0xFEF000B8, allocation));

    HobCpu cpu{};
    cpu.Header = {HOB_TYPE_CPU, sizeof cpu, 0};
    cpu.SizeOfMemorySpace = 39;
    cpu.SizeOfIoSpace = 16;
    boot.hobs.push_back(HobOf(0xFEF000E8, cpu));

    // Built by hand because no structure describes this type. Its length of 16 still counts the
    // 8-byte header, which leaves the 8 data bytes given here.
    vboard::HobRecord odd;
    odd.address = 0xFEF000F8;
    odd.type = 0x7777;
    odd.length = 16;
    odd.data = {0xAB, 0xCD, 0, 0, 0, 0, 0, 0x10};
    boot.hobs.push_back(odd);

    boot.pcd = {{6, 0x0001}};
    boot.reset = vboard::ResetRecord{0xCF9, 0x06};
    boot.defects = {"write to flash at 0xFFD1A930"};
    boot.accesses = 12345;
    boot.virtualTimeNs = 987'654'321;
    return boot;
}

} // namespace sim
