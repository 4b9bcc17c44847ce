// What ReadSpd must leave in a zeroed 512-byte buffer, worked out from the device's bytes: the
// memory code's own account of the read it asks for (byte 2 first, the table by DRAM type, rows
// whose mask has the mode's bit, bit mode AND 31, ranges ending before byte 511, a failed byte
// read as 0 ending its range, and in mode 0 the profile-header check after each row). It is
// written from the rules the memory code relies on, not from the module's code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vboard {

struct SpdReadRow {
    uint16_t start;
    uint16_t end;
    uint8_t modeMask;
};

// The byte a read of SPD offset 0..511 returns; none when the read fails.
using SpdByteSource = std::function<std::optional<uint8_t>(uint32_t offset)>;

struct SpdReadOutcome {
    std::vector<uint8_t> buffer; // 512 bytes
    uint32_t result = 0;         // what ReadSpd returns
};

// `tables`: the DDR3-and-others table, the DDR4 table, the LPDDR3 table.
SpdReadOutcome ExpectedSpdRead(uint32_t mode, const SpdByteSource& read,
                               const std::span<const SpdReadRow> (&tables)[3]);

} // namespace vboard
