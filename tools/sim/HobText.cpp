/*
 * Turns one HOB record into indented text for a person. The HOB_TYPES table ties each known type
 * number to a name and a decoder function, and HobTypeName and HobDetails both search it through
 * FindType. Decoders for fixed layouts get a typed copy from HobAs, print it field by field, and
 * fall back to a hex dump when the HOB is too short. Types without a decoder of their own, listed
 * or not, get their size and a dump.
 */
#include "HobText.h"

#include "TextForms.h"
#include "pi/PiHob.h"
#include "scenario/PiNames.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

using vboard::HobRecord;
using vboard::ResourceTypeName;

namespace {

// Large GUID HOBs (a variable store) would bury the rest of the report.
constexpr size_t DUMP_LIMIT = 256;

// Fallback of the fixed-layout decoders. The dump shows hob.data alone, without the header and
// GUID that HobAs puts in front, so its offset 0 is not the start of the HOB.
std::string TooShort(const HobRecord& hob, std::string_view indent) {
    return std::string(indent) + "too short to decode; data:\n" +
           HexDump(hob.data, std::string(indent) + "  ", DUMP_LIMIT);
}

std::string Handoff(const HobRecord& hob, std::string_view indent) {
    // HobAs copies the bytes into a real HobHandoffInfoTable, so the fields can be read whatever
    // the alignment of hob.data.
    const auto table = HobAs<HobHandoffInfoTable>(hob);
    if (!table) {
        return TooShort(hob, indent);
    }
    return Labelled(indent, "Version", Hex(table->Version, 8)) +
           Labelled(indent, "BootMode", BootModeText(table->BootMode)) +
           Labelled(indent, "EfiMemoryTop", Hex(table->EfiMemoryTop, 16)) +
           Labelled(indent, "EfiMemoryBottom", Hex(table->EfiMemoryBottom, 16)) +
           Labelled(indent, "EfiFreeMemoryTop", Hex(table->EfiFreeMemoryTop, 16)) +
           Labelled(indent, "EfiFreeMemoryBottom", Hex(table->EfiFreeMemoryBottom, 16)) +
           Labelled(indent, "EfiEndOfHobList", Hex(table->EfiEndOfHobList, 16));
}

std::string_view MemoryTypeName(uint32_t type) {
    // The position is the type number, so the order must stay as it is: 4 gives
    // EfiBootServicesData and 14, the last, EfiPersistentMemory. From 15 on the result is empty,
    // and the size test keeps the read inside the array.
    constexpr std::array<std::string_view, 15> NAMES = {"EfiReservedMemoryType",
                                                        "EfiLoaderCode",
                                                        "EfiLoaderData",
                                                        "EfiBootServicesCode",
                                                        "EfiBootServicesData",
                                                        "EfiRuntimeServicesCode",
                                                        "EfiRuntimeServicesData",
                                                        "EfiConventionalMemory",
                                                        "EfiUnusableMemory",
                                                        "EfiACPIReclaimMemory",
                                                        "EfiACPIMemoryNVS",
                                                        "EfiMemoryMappedIO",
                                                        "EfiMemoryMappedIOPortSpace",
                                                        "EfiPalCode",
                                                        "EfiPersistentMemory"};
    return type < NAMES.size() ? NAMES[type] : std::string_view{};
}

std::string MemoryAllocation(const HobRecord& hob, std::string_view indent) {
    const auto allocation = HobAs<HobMemoryAllocation>(hob);
    if (!allocation) {
        return TooShort(hob, indent);
    }
    return Labelled(indent, "Name", GuidText(allocation->Name)) +
           Labelled(indent, "MemoryBaseAddress", Hex(allocation->MemoryBaseAddress, 16)) +
           Labelled(indent, "MemoryLength", Hex(allocation->MemoryLength, 16)) +
           Labelled(
               indent, "MemoryType",
               WithName(Hex(allocation->MemoryType, 8), MemoryTypeName(allocation->MemoryType)));
}

// Spells a mask as its hex value and the names of its set bits. 0x0000000B gives "0x0000000B
// PRESENT INITIALIZED +0x8": bits 0 and 1 have names, bit 3 has none and ends up in the remainder.
std::string ResourceAttributes(uint32_t attributes) {
    constexpr std::array<std::pair<uint32_t, std::string_view>, 14> FLAGS = {{
        {0x00001, "PRESENT"},
        {0x00002, "INITIALIZED"},
        {0x00004, "TESTED"},
        {0x00080, "READ_PROTECTED"},
        {0x00100, "WRITE_PROTECTED"},
        {0x00200, "EXECUTION_PROTECTED"},
        {0x00400, "UNCACHEABLE"},
        {0x00800, "WRITE_COMBINEABLE"},
        {0x01000, "WRITE_THROUGH_CACHEABLE"},
        {0x02000, "WRITE_BACK_CACHEABLE"},
        {0x04000, "16_BIT_IO"},
        {0x08000, "32_BIT_IO"},
        {0x10000, "64_BIT_IO"},
        {0x20000, "UNCACHED_EXPORTED"},
    }};
    std::string text = Hex(attributes, 8);
    uint32_t rest = attributes;
    for (const auto& [bit, name] : FLAGS) {
        if ((attributes & bit) != 0) {
            text += " " + std::string(name);
            // Clearing each named bit leaves in `rest` just the bits the table does not know, so a
            // set bit without a name still shows in the result.
            rest &= ~bit;
        }
    }
    return rest != 0 ? text + " +" + Hex(rest, 1) : text;
}

std::string ResourceDescriptor(const HobRecord& hob, std::string_view indent) {
    const auto resource = HobAs<HobResourceDescriptor>(hob);
    if (!resource) {
        return TooShort(hob, indent);
    }
    return Labelled(indent, "Owner", GuidText(resource->Owner)) +
           Labelled(
               indent, "ResourceType",
               WithName(Hex(resource->ResourceType, 8), ResourceTypeName(resource->ResourceType))) +
           Labelled(indent, "ResourceAttribute", ResourceAttributes(resource->ResourceAttribute)) +
           Labelled(indent, "PhysicalStart", Hex(resource->PhysicalStart, 16)) +
           Labelled(indent, "ResourceLength", Hex(resource->ResourceLength, 16));
}

// The size counts the data without the GUID, which the record keeps apart. A HOB of 56 bytes, with
// 8 of header and 16 of GUID, shows 32 bytes here.
std::string GuidExtension(const HobRecord& hob, std::string_view indent) {
    return Labelled(indent, "Name", hob.guid ? GuidText(*hob.guid) : std::string("(missing)")) +
           Labelled(indent, "data", std::to_string(hob.data.size()) + " bytes") +
           HexDump(hob.data, std::string(indent) + "  ", DUMP_LIMIT);
}

std::string Cpu(const HobRecord& hob, std::string_view indent) {
    const auto cpu = HobAs<HobCpu>(hob);
    if (!cpu) {
        return TooShort(hob, indent);
    }
    return Labelled(indent, "SizeOfMemorySpace", std::to_string(cpu->SizeOfMemorySpace) + " bits") +
           Labelled(indent, "SizeOfIoSpace", std::to_string(cpu->SizeOfIoSpace) + " bits");
}

std::string Undecoded(const HobRecord& hob, std::string_view indent) {
    // A HOB that is only a header, as the end-of-list marker is, adds no lines instead of a "0
    // bytes" line and an empty dump.
    if (hob.data.empty()) {
        return {};
    }
    return Labelled(indent, "data", std::to_string(hob.data.size()) + " bytes") +
           HexDump(hob.data, std::string(indent) + "  ", DUMP_LIMIT);
}

// One row of the type table: the number to match, the name to show, and the decoder for the lines
// under the heading. The decoder is a plain function pointer, which lets the table be constexpr.
struct HobType {
    uint16_t type;
    std::string_view name;
    std::string (*details)(const HobRecord& hob, std::string_view indent);
};

// A further type needs its decoder declared above this table and a row in it. Type numbers have to
// be unique, since FindType stops at the first match. Undecoded stands where a type is known by
// name alone.
constexpr std::array HOB_TYPES = {
    HobType{HOB_TYPE_HANDOFF, "HANDOFF", Handoff},
    HobType{HOB_TYPE_MEMORY_ALLOCATION, "MEMORY_ALLOCATION", MemoryAllocation},
    HobType{HOB_TYPE_RESOURCE_DESCRIPTOR, "RESOURCE_DESCRIPTOR", ResourceDescriptor},
    HobType{HOB_TYPE_GUID_EXTENSION, "GUID_EXTENSION", GuidExtension},
    HobType{0x0005, "FV", Undecoded},
    HobType{HOB_TYPE_CPU, "CPU", Cpu},
    HobType{0x0007, "MEMORY_POOL", Undecoded},
    HobType{0x0009, "FV2", Undecoded},
    HobType{0x000B, "UEFI_CAPSULE", Undecoded},
    HobType{0x000C, "FV3", Undecoded},
    HobType{HOB_TYPE_UNUSED, "UNUSED", Undecoded},
    HobType{HOB_TYPE_END_OF_HOB_LIST, "END_OF_HOB_LIST", Undecoded},
};

// The pointer leads into the constant table, so it stays valid for the whole run. Null means a
// type the table does not list, and both callers test for it.
const HobType* FindType(uint16_t type) {
    for (const auto& known : HOB_TYPES) {
        if (known.type == type) {
            return &known;
        }
    }
    return nullptr;
}

} // namespace

std::string_view HobTypeName(uint16_t type) {
    const HobType* known = FindType(type);
    return known != nullptr ? known->name : std::string_view{};
}

std::string HobDetails(const HobRecord& hob, std::string_view indent) {
    const HobType* known = FindType(hob.type);
    // A type missing from the table is printed like one listed with Undecoded, so its data still
    // reaches the report.
    return known != nullptr ? known->details(hob, indent) : Undecoded(hob, indent);
}

} // namespace sim
