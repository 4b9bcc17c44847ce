// HOBs for people: the type's name and, for the types the module and the board build, the
// fields decoded. A further HOB type is one more decoder in HobText.cpp.
#pragma once

#include "BootRecord.h"
#include "pi/PiHob.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The whole HOB as the module laid it out, rebuilt from the record, viewed as the PI layout `T`;
// nothing when the HOB is too short for it.
template <typename T>
std::optional<T> HobAs(const vboard::HobRecord& hob) {
    std::vector<uint8_t> bytes(sizeof(HobHeader), 0);
    const HobHeader header{hob.type, hob.length, 0};
    std::memcpy(bytes.data(), &header, sizeof header);
    if (hob.guid) {
        const auto* guid = reinterpret_cast<const uint8_t*>(&*hob.guid);
        bytes.insert(bytes.end(), guid, guid + sizeof(Guid));
    }
    bytes.insert(bytes.end(), hob.data.begin(), hob.data.end());
    if (bytes.size() < sizeof(T)) {
        return std::nullopt;
    }
    T view;
    std::memcpy(&view, bytes.data(), sizeof(T));
    return view;
}

// "RESOURCE_DESCRIPTOR" for 3; "" for an unknown type.
std::string_view HobTypeName(uint16_t type);

// The lines below a HOB's heading: decoded fields, or a hex dump of what is not decoded.
std::string HobDetails(const vboard::HobRecord& hob, std::string_view indent);

} // namespace sim
