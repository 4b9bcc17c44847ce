// Spellings shared by the JSON report's members: the object type, and null for what a boot did
// not have.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace sim {

using Json = nlohmann::ordered_json;

// The value, or null when there is none.
template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The value as `spell` writes it, or null when there is none.
template <typename T, typename Spell>
Json OrNull(const std::optional<T>& value, Spell spell) {
    return value ? Json(spell(*value)) : Json(nullptr);
}

} // namespace sim
