// The records the module publishes for other modules, as the reports decode them: where each is
// found in a boot and its fields, laid out as the module declares them. A later record is one more
// layout in Records.cpp.
#pragma once

#include "BootRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vboard {

inline constexpr uint32_t RECORD_GUID_WIDTH = sizeof(Guid);

struct RecordField {
    std::string_view name;
    uint32_t offset;
    uint32_t width; // bytes, little-endian; RECORD_GUID_WIDTH: a GUID
};

struct RecordLayout {
    std::string_view name; // the key in the JSON report
    Guid hobGuid;          // published as the data of the first GUID HOB with this GUID
    uint32_t size;
    std::span<const RecordField> fields;
};

std::span<const RecordLayout> KnownRecords();

// The published bytes (at most `layout.size`), or nullopt when the boot built no such HOB.
std::optional<std::vector<uint8_t>> FindRecord(const BootRecord& boot, const RecordLayout& layout);

// nullopt when the field lies beyond `bytes` or is wider than a number.
std::optional<uint64_t> FieldValue(std::span<const uint8_t> bytes, const RecordField& field);

} // namespace vboard
