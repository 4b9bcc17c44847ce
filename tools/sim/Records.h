// The records the module publishes for other modules, as the reports decode them: where each is
// found in a boot (the data of a GUID HOB, or the record a PPI points to) and its fields, laid out
// as the module declares them. A later record is one more layout: Records.cpp for HOBs,
// PolicyRecords.cpp and CpuMePolicyRecords.cpp for the policy PPIs and the records they point to.
//
// A field is one value, an array of values, or one member of an array of blocks; a word known by
// its bits also lists its bit fields, taken from the module's own BitField definitions.
#pragma once

#include "BootRecord.h"
#include "core/BitField.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sim {

inline constexpr uint32_t RECORD_GUID_WIDTH = sizeof(Guid);

struct RecordBits {
    std::string_view name;
    BitField field;
};

struct RecordField {
    std::string_view name;
    uint32_t offset; // of element 0
    uint32_t width;  // bytes, little-endian; RECORD_GUID_WIDTH: a GUID
    uint32_t count = 1;
    uint32_t stride = 0; // bytes from one element to the next
    std::span<const RecordBits> bits = {};

    constexpr uint32_t ElementOffset(uint32_t index) const { return offset + index * stride; }
};

// Linked: the record at the address held in the record of the PPI `guid`, at `pointerOffset`.
enum class RecordSource { GuidHob, Ppi, Linked };

struct RecordLayout {
    std::string_view name; // the key in the JSON report
    Guid guid;             // the GUID HOB's or the PPI's
    uint32_t size;
    std::span<const RecordField> fields;
    RecordSource source = RecordSource::GuidHob;
    uint32_t pointerOffset = 0; // RecordSource::Linked only
};

// A member of a record: a value, or an array of `count` values (a GUID counts as one value).
template <typename Member>
constexpr RecordField MemberField(std::string_view name, size_t offset,
                                  std::span<const RecordBits> bits = {}) {
    using Element = std::remove_all_extents_t<Member>;
    const auto count = static_cast<uint32_t>(std::is_array_v<Member> ? std::extent_v<Member> : 1);
    return RecordField{name, static_cast<uint32_t>(offset), sizeof(Element), count, sizeof(Element),
                       bits};
}

// One member of every block of an array of blocks.
template <typename Blocks, typename Member>
constexpr RecordField BlockField(std::string_view name, size_t blocksOffset, size_t memberOffset,
                                 std::span<const RecordBits> bits = {}) {
    using Block = std::remove_all_extents_t<Blocks>;
    static_assert(std::is_array_v<Blocks> && !std::is_array_v<Member>);
    return RecordField{name,           static_cast<uint32_t>(blocksOffset + memberOffset),
                       sizeof(Member), static_cast<uint32_t>(std::extent_v<Blocks>),
                       sizeof(Block),  bits};
}

// RECORD_FIELD(PchPolicy, LanOptions, LAN_BITS): the member at its offset, with its bit fields.
#define RECORD_FIELD(Record, Field, ...)                                                           \
    ::sim::MemberField<decltype(Record::Field)>(#Field, offsetof(Record, Field) __VA_OPT__(, )     \
                                                            __VA_ARGS__)
// RECORD_BLOCK_FIELD(PchPolicy, RootPort, PchRootPortConfig, Options): "RootPort[].Options".
#define RECORD_BLOCK_FIELD(Record, Blocks, Block, Field, ...)                                      \
    ::sim::BlockField<decltype(Record::Blocks), decltype(Block::Field)>(                           \
        #Blocks "[]." #Field, offsetof(Record, Blocks),                                            \
        offsetof(Block, Field) __VA_OPT__(, ) __VA_ARGS__)

std::span<const RecordLayout> KnownRecords();
// The policy records behind the PPIs, in install order (PolicyRecords.cpp).
std::span<const RecordLayout> PolicyRecords();
// CpuPolicy, the safer-mode block it points to, and MePolicy (CpuMePolicyRecords.cpp).
std::span<const RecordLayout> CpuMePolicyRecords();

bool SameGuid(const Guid& a, const Guid& b);

// The published bytes (at most `layout.size`), or nullopt when the boot built no such HOB or the
// module installed no such PPI.
std::optional<std::vector<uint8_t>> FindRecord(const vboard::BootRecord& boot,
                                               const RecordLayout& layout);

// Element `index` of the field; nullopt when it lies beyond `bytes` or is wider than a number.
std::optional<uint64_t> FieldValue(std::span<const uint8_t> bytes, const RecordField& field,
                                   uint32_t index = 0);

} // namespace sim
