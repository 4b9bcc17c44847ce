// The defaults file's contents and the variable stores in it, encoded from a scenario and
// decoded from a HOB. This mirrors the formats the module reads (its default variable store),
// written out on the board's side: the board shares nothing with the module but the PI
// definitions, so a fault in the module's layouts shows against these.
#pragma once

#include "scenario/DefaultsScenario.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vboard {

inline constexpr Guid DEFAULTS_FILE_NAME = {
    0x003E7B41, 0x98A2, 0x4BE2, {0xB2, 0x7A, 0x6C, 0x30, 0xC7, 0x65, 0x52, 0x25}};
inline constexpr Guid AUTHENTICATED_STORE_SIGNATURE = {
    0xAAF32C78, 0x947B, 0x439A, {0xA1, 0x80, 0x2E, 0x14, 0x4E, 0xC3, 0x77, 0x92}};
inline constexpr Guid NORMAL_STORE_SIGNATURE = {
    0xDDCF3616, 0x3275, 0x4164, {0x98, 0xB6, 0xFE, 0x85, 0x70, 0x7F, 0xFE, 0x7D}};

inline constexpr uint32_t STORE_HEADER_BYTES = 28;
inline constexpr uint32_t AUTHENTICATED_HEADER_BYTES = 60;
inline constexpr uint32_t NORMAL_HEADER_BYTES = 32;

// The file's contents after its 24-byte header: the raw bytes, or the sections built from the
// store and deltas described. The file starts 8-byte aligned, so the first section's store
// header lies 2 bytes past a multiple of 4 and its first variable 30 bytes after it.
std::vector<uint8_t> DefaultsFileContents(const DefaultsScenario& defaults);

struct StoreVariable {
    std::u16string name; // up to its terminating NUL
    Guid guid{};
    uint8_t state = 0;
    uint32_t attributes = 0;
    std::vector<uint8_t> data;
};

// The variables of a store as a HOB holds it (header at offset 0, first variable at 28), in the
// format its signature names; none for another signature. The walk stops where the module's
// does: a header that does not fit, a StartId other than 0x55AA, name and data past the end
// (the store's Size or the bytes given, whichever is less). Blank headers are stepped over.
std::optional<std::vector<StoreVariable>> DecodeVariableStore(std::span<const uint8_t> store);

} // namespace vboard
