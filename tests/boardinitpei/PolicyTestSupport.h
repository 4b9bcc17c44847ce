// Scenarios and record readers for the policy tests: a board record published before the module
// runs, and the little-endian words of a record read at their offsets, so a test checks the
// layout the consumers see rather than the module's own field names.
#pragma once

#include "pi/Guids.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct BoardRecordCase {
    uint16_t boardId = 0x42;
    uint8_t platformFlavor = 1;
    uint8_t boardType = 0;
    uint8_t boardIdPending = 0;
    uint8_t boardSku = 0;
};

inline vboard::Scenario WithBoard(const BoardRecordCase& board,
                                  vboard::Scenario scenario = vboard::DefaultScenario()) {
    scenario.hobs.push_back({PLATFORM_INFO_HOB_GUID,
                             {1, board.platformFlavor, static_cast<uint8_t>(board.boardId),
                              static_cast<uint8_t>(board.boardId >> 8), 0, board.boardType,
                              board.boardIdPending, 0, board.boardSku, 0}});
    return scenario;
}

inline vboard::Scenario OnPch(uint16_t lpcDeviceId, vboard::Scenario scenario) {
    scenario.lpcDeviceId = lpcDeviceId;
    return scenario;
}

inline constexpr uint16_t FULL_SERIES_PCH = 0xA143;
inline constexpr uint16_t COMPACT_SERIES_PCH = 0x9D48;
inline constexpr uint16_t OTHER_PCH = 0xA14C;

template <typename Word>
Word At(const void* record, uint32_t offset) {
    Word word;
    std::memcpy(&word, static_cast<const uint8_t*>(record) + offset, sizeof word);
    return word;
}

inline std::vector<uint8_t> BytesOf(const void* record, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    return {bytes, bytes + size};
}
