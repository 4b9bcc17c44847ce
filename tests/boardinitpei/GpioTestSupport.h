// Helpers for the GPIO tests: board pad tables of a few rows, PCH series and ownership
// scenarios, and the GPIO communities' accesses in a trace.
#pragma once

#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "gpio/GpioPads.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

// A row that names no pad (group index 0xFF), which ConfigureGpioPads skips.
inline constexpr GpioPadEntry EMPTY_ROW = {0x00FF0000, 0, 0};

// Fills the whole table with EMPTY_ROW, then copies the given rows to the front in order. The list
// must not be longer than table.Rows, since the index is not checked against it.
inline GpioBoardTable TableOf(std::initializer_list<GpioPadEntry> rows) {
    GpioBoardTable table;
    for (GpioPadEntry& row : table.Rows) {
        row = EMPTY_ROW;
    }
    size_t index = 0;
    for (const GpioPadEntry& row : rows) {
        table.Rows[index++] = row;
    }
    return table;
}

inline constexpr uint16_t FULL_PCH_LPC_ID = 0xA143;
inline constexpr uint16_t COMPACT_PCH_LPC_ID = 0x9D43;
inline constexpr uint16_t UNSUPPORTED_PCH_LPC_ID = 0xA14C;

// The ownership map replaces the default scenario's map as a whole, so leaving it out gives an
// empty one.
inline vboard::Scenario GpioScenario(uint16_t lpcDeviceId = FULL_PCH_LPC_ID,
                                     std::map<uint32_t, uint8_t> ownership = {}) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.lpcDeviceId = lpcDeviceId;
    scenario.gpio.ownership = std::move(ownership);
    return scenario;
}

// The range is half open: 0xFDAC0000 to 0xFDAFFFFF match, 0x40000 bytes in all, and 0xFDB00000
// does not. Accesses of other kinds at these addresses are excluded.
inline bool IsGpioCommunityAccess(const vboard::TraceRecord& record) {
    return record.kind == vboard::AccessKind::Mem && record.address >= 0xFDAC0000 &&
           record.address < 0xFDB00000;
}

// Keeps the trace's order, so a test can check the sequence of writes as well as their values.
inline std::vector<vboard::TraceRecord> GpioWrites(const std::vector<vboard::TraceRecord>& trace) {
    std::vector<vboard::TraceRecord> writes;
    for (const vboard::TraceRecord& record : trace) {
        if (IsGpioCommunityAccess(record) && record.dir == vboard::AccessDir::Write) {
            writes.push_back(record);
        }
    }
    return writes;
}

inline vboard::GpioPadState PadState(PoweredBoard& powered, uint32_t padId) {
    const auto pad = powered.board.models().gpio().Pad(padId);
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value. An
    // unknown pad fails the test and yields a default state.
    EXPECT_TRUE(pad.has_value()) << std::hex << padId;
    return pad.value_or(vboard::GpioPadState{});
}

// The portId must be one the model has, because the result is dereferenced directly.
inline vboard::GpioCommunity& Community(PoweredBoard& powered, uint8_t portId) {
    return *powered.board.models().gpio().community(portId);
}
