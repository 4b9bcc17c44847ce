// The HOB list in PEI memory: the hand-off HOB first, HOBs end to end, the end marker last. The
// hand-off HOB's end-of-list and free-memory fields follow every change.
#pragma once

#include "BootRecord.h"
#include "MemoryMap.h"
#include "foundation/DefectLog.h"
#include "guest/Guest.h"
#include "pi/PiHob.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vboard {

inline constexpr uint32_t HANDOFF_HOB_VERSION = 0x0009;

// The largest HOB length a 16-bit HobLength holds that is a multiple of 8.
inline constexpr uint32_t MAX_HOB_LENGTH = 0xFFF8;

// The length of a GUID HOB holding `dataSize` bytes: header and GUID first, rounded up to 8.
constexpr uint64_t GuidHobLength(uint64_t dataSize) {
    return (sizeof(HobGuidType) + dataSize + 7) & ~uint64_t{7};
}

// What the boot's HOB list leaves for the HOBs the board places before the module runs: its
// capacity less the hand-off HOB and the end marker.
inline constexpr uint64_t BOARD_HOB_ROOM =
    HOB_LIST_CAPACITY - sizeof(HobHandoffInfoTable) - sizeof(HobHeader);

class HobList {
public:
    // PEI memory is [memoryBottom, memoryTop); the list starts at the bottom and may grow up to
    // `freeTop`. `failCreate` makes the Nth Create call (1-based) fail.
    HobList(Guest& guest, uint32_t memoryBottom, uint32_t memoryTop, uint32_t freeTop,
            BootMode bootMode, std::optional<uint32_t> failCreate);

    uint32_t Head() const { return head_; }
    uint32_t End() const { return end_; }

    // The module's CreateHob: a HOB of `type` and `length` rounded up to 8, placed where the end
    // marker was, with type, length and reserved field written and the body left as it was.
    StatusCode Create(uint16_t type, uint16_t length, uint32_t& hob);

    // A GUID-extension HOB the board puts in the list itself; throws std::length_error when the
    // data does not fit.
    uint32_t AddGuidHob(const Guid& name, std::span<const uint8_t> data);

    // A resource descriptor HOB (owner GUID zero) the board puts in the list, as the memory code
    // reports the memory it found; nothing when the list has no room for it.
    std::optional<uint32_t> AddResourceDescriptor(uint32_t type, uint32_t attribute, uint64_t start,
                                                  uint64_t length);

    void SetBootMode(BootMode mode);

    // The list as the module left it, end marker excluded. A HOB whose length would leave the
    // list's memory ends the walk with a defect.
    std::vector<HobRecord> Decode(DefectLog& defects) const;

private:
    uint32_t Append(uint16_t type, uint32_t roundedLength);
    void WriteHandoff();

    Guest& guest_;
    uint32_t head_;
    uint32_t memoryTop_;
    uint32_t freeTop_;
    uint32_t end_;
    BootMode bootMode_;
    std::optional<uint32_t> failCreate_;
    uint32_t createCalls_ = 0;
};

} // namespace vboard
