// The defaults file in the board's flash (DefaultVariableDataFile): a base variable store and
// delta sections described by value, or its contents given byte for byte.
#pragma once

#include "pi/PiTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vboard {

enum class VariableStoreFormat { Authenticated, Normal };

// A variable of state 0xFF is written as a header begun and never finished: its StartId, and
// every other byte of the header erased, with no name or data.
struct DefaultsVariable {
    std::u16string name;
    Guid guid{};
    uint8_t state = 0x3F; // present
    uint32_t attributes = 0x7;
    std::vector<uint8_t> data;
};

// One section: the profiles it completes ({DefaultId, ProfileId}) and, in every section but the
// first (which holds the base store), the deltas it applies ({offset from the store header in
// the file, value}).
struct DefaultsSection {
    std::vector<std::array<uint16_t, 2>> profiles;
    std::vector<std::pair<uint16_t, uint8_t>> deltas;
};

// The default file suits every board detection yields: an authenticated store of two
// variables ("PciePwrMgmt" 01, "OsProfile" 0000) whose first section completes the default board
// 0x42 and boards 0x54 to 0x58; a second completes board 0x20 and its OS profiles 0x70 to 0x72,
// turning PciePwrMgmt to 00 (store offset 114, its data byte).
std::vector<DefaultsVariable> DefaultDefaultsVariables();
std::vector<DefaultsSection> DefaultDefaultsSections();

struct DefaultsScenario {
    bool present = true;
    VariableStoreFormat format = VariableStoreFormat::Authenticated;
    std::vector<DefaultsVariable> variables = DefaultDefaultsVariables();
    std::vector<DefaultsSection> sections = DefaultDefaultsSections();
    // The file's contents after its header; replaces variables and sections.
    std::optional<std::vector<uint8_t>> raw;
};

} // namespace vboard
