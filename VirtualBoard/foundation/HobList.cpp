/*
 * Builds a HOB list in guest memory and reads it back. Append does the growing: it puts the new
 * HOB over the old end marker, writes a new marker behind it and refreshes the handoff HOB at
 * head_, so the list can be walked after each addition. Create, AddGuidHob and
 * AddResourceDescriptor check the room before they call it. Decode follows the lengths stored in
 * guest memory, so it shows what the module left there.
 */
#include "foundation/HobList.h"

#include "MemoryMap.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace vboard {
namespace {

constexpr uint32_t HEADER_SIZE = sizeof(HobHeader);

} // namespace

HobList::HobList(Guest& guest, uint32_t memoryBottom, uint32_t memoryTop, uint32_t freeTop,
                 BootMode bootMode, std::optional<uint32_t> failCreate)
    : guest_(guest), head_(memoryBottom), memoryTop_(memoryTop), freeTop_(freeTop),
      end_(memoryBottom), bootMode_(bootMode), failCreate_(failCreate) {
    // With end_ still at head_, this puts the handoff HOB first, where WriteHandoff writes it. The
    // caller must supply room for it and the marker.
    Append(HOB_TYPE_HANDOFF, sizeof(HobHandoffInfoTable));
}

StatusCode HobList::Create(uint16_t type, uint16_t length, uint32_t& hob) {
    // Counted before the checks, so refused calls count too. An empty failCreate_ equals no count.
    ++createCalls_;
    if (failCreate_ == createCalls_) {
        return STATUS_OUT_OF_RESOURCES;
    }
    const uint32_t rounded = (static_cast<uint32_t>(length) + 7) & ~7u;
    if (length < HEADER_SIZE || rounded > MAX_HOB_LENGTH) {
        return STATUS_INVALID_PARAMETER;
    }
    // end_ is the address of the old marker, which gets overwritten, so the room needed is the HOB
    // plus one marker: 24 bytes of HOB need 32.
    if (rounded + HEADER_SIZE > freeTop_ - end_) {
        return STATUS_OUT_OF_RESOURCES;
    }
    hob = Append(type, rounded);
    return STATUS_SUCCESS;
}

// Does not touch createCalls_, so a failure set up for Create neither hits this call nor shifts
// because of it.
uint32_t HobList::AddGuidHob(const Guid& name, std::span<const uint8_t> data) {
    const uint64_t rounded = GuidHobLength(data.size());
    if (rounded > MAX_HOB_LENGTH || rounded + HEADER_SIZE > freeTop_ - end_) {
        throw std::length_error("a scenario HOB does not fit in the HOB list");
    }
    const uint32_t hob = Append(HOB_TYPE_GUID_EXTENSION, static_cast<uint32_t>(rounded));
    guest_.Write(hob + offsetof(HobGuidType, Name), name);
    // Only the data is copied; the bytes up to the rounded length keep the fill value.
    auto body = guest_.Bytes(hob + sizeof(HobGuidType), static_cast<uint32_t>(data.size()));
    std::transform(data.begin(), data.end(), body.begin(), [](uint8_t b) { return std::byte{b}; });
    return hob;
}

std::optional<uint32_t> HobList::AddResourceDescriptor(uint32_t type, uint32_t attribute,
                                                       uint64_t start, uint64_t length) {
    constexpr uint32_t LENGTH = sizeof(HobResourceDescriptor);
    if (LENGTH + HEADER_SIZE > freeTop_ - end_) {
        return std::nullopt;
    }
    const uint32_t hob = Append(HOB_TYPE_RESOURCE_DESCRIPTOR, LENGTH);
    HobResourceDescriptor descriptor{};
    // The whole structure is written over the HOB, so the header from Append must be repeated.
    // Fields not set here become zero.
    descriptor.Header = {HOB_TYPE_RESOURCE_DESCRIPTOR, LENGTH, 0};
    descriptor.ResourceType = type;
    descriptor.ResourceAttribute = attribute;
    descriptor.PhysicalStart = start;
    descriptor.ResourceLength = length;
    guest_.Write(hob, descriptor);
    return hob;
}

void HobList::SetBootMode(BootMode mode) {
    bootMode_ = mode;
    WriteHandoff();
}

uint32_t HobList::Append(uint16_t type, uint32_t roundedLength) {
    const uint32_t hob = end_;
    // Filled as it is handed out rather than all at once: a boot touches only the pages it uses.
    auto body = guest_.Bytes(hob, roundedLength);
    std::fill(body.begin(), body.end(), std::byte{UNINITIALISED_FILL});
    guest_.Write(hob, HobHeader{type, static_cast<uint16_t>(roundedLength), 0});
    end_ = hob + roundedLength;
    guest_.Write(end_, HobHeader{HOB_TYPE_END_OF_HOB_LIST, HEADER_SIZE, 0});
    // Must come after end_ has moved, since the handoff HOB records it.
    WriteHandoff();
    return hob;
}

// Rebuilt wholly from the members, so anything the guest wrote into this HOB is replaced. Free
// memory begins just past the end marker.
void HobList::WriteHandoff() {
    HobHandoffInfoTable handoff{};
    handoff.Header = {HOB_TYPE_HANDOFF, sizeof(HobHandoffInfoTable), 0};
    handoff.Version = HANDOFF_HOB_VERSION;
    handoff.BootMode = bootMode_;
    handoff.EfiMemoryTop = memoryTop_;
    handoff.EfiMemoryBottom = head_;
    handoff.EfiFreeMemoryTop = freeTop_;
    handoff.EfiFreeMemoryBottom = end_ + HEADER_SIZE;
    handoff.EfiEndOfHobList = end_;
    guest_.Write(head_, handoff);
}

std::vector<HobRecord> HobList::Decode(DefectLog& defects) const {
    std::vector<HobRecord> records;
    for (uint32_t address = head_;;) {
        if (address + HEADER_SIZE > freeTop_) {
            defects.Add("the HOB list has no end marker");
            break;
        }
        const auto header = guest_.Read<HobHeader>(address);
        if (header.HobType == HOB_TYPE_END_OF_HOB_LIST) {
            break;
        }
        // A length of zero would loop for ever, and one past freeTop_ would leave the region. The
        // records read so far are still returned.
        if (header.HobLength < HEADER_SIZE || header.HobLength > freeTop_ - address) {
            defects.Add("HOB " + std::to_string(records.size()) + " of the list has length " +
                        std::to_string(header.HobLength));
            break;
        }
        HobRecord record{address, header.HobType, header.HobLength, std::nullopt, {}};
        uint32_t dataOffset = HEADER_SIZE;
        // A GUID HOB too short for its name gets no guid, and its data then starts right after the
        // common header.
        if (header.HobType == HOB_TYPE_GUID_EXTENSION && header.HobLength >= sizeof(HobGuidType)) {
            record.guid = guest_.Read<Guid>(address + offsetof(HobGuidType, Name));
            dataOffset = sizeof(HobGuidType);
        }
        // The data runs to the stored length, so any rounding bytes are included.
        const auto data = guest_.Bytes(address + dataOffset, header.HobLength - dataOffset);
        std::transform(data.begin(), data.end(), std::back_inserter(record.data),
                       [](std::byte b) { return static_cast<uint8_t>(b); });
        records.push_back(std::move(record));
        address += header.HobLength;
    }
    return records;
}

} // namespace vboard
