/*
 * Predicts the buffer and return value of an SPD read without running the guest. ExpectedSpdRead
 * first fetches byte 2 into a zeroed buffer, picks a row table by that DRAM type, then lets
 * ReadRange fill one row after another. In mode 0, ProfileHeaderHolds decides after each row
 * whether the walk goes on.
 */
#include "memorycode/SpdReadExpectation.h"

namespace vboard {

namespace {

constexpr uint32_t SPD_BYTES = 512;
constexpr uint8_t TYPE_DDR3 = 0x0B;
constexpr uint8_t TYPE_DDR4 = 0x0C;
constexpr uint8_t TYPE_LPDDR3 = 0x0F;
constexpr uint8_t TYPE_BUILTIN = 0xF1;

// False when the range is refused.
bool ReadRange(const SpdByteSource& read, std::vector<uint8_t>& buffer, uint32_t start,
               uint32_t length) {
    // The last byte a range may reach is 510: from start 384, length 127 passes but 128 is
    // refused.
    if (start >= SPD_BYTES || length >= SPD_BYTES - start) {
        return false;
    }
    for (uint32_t offset = start; offset < start + length; ++offset) {
        const std::optional<uint8_t> byte = read(offset);
        buffer[offset] = byte.value_or(0);
        // Bytes after the failed one keep their earlier contents, and the range still counts as
        // read.
        if (!byte) {
            break;
        }
    }
    return true;
}

// Whether the read goes on after a mode-0 row that started at `start`.
bool ProfileHeaderHolds(std::vector<uint8_t>& buffer, uint32_t start) {
    const auto clear = [&](uint32_t at) {
        for (uint32_t i = 0; i < 4; ++i) {
            buffer[at + i] = 0;
        }
        return false;
    };
    switch (buffer[2]) {
    case TYPE_DDR3:
        // The mask accepts 0x12 and 0x13. Otherwise clear zeroes bytes 176 to 179 and its false
        // ends the walk.
        return start != 176 || (buffer[179] & 0xFE) == 0x12 || clear(176);
    case TYPE_DDR4:
        return start != 384 || buffer[387] == 0x20 || clear(384);
    case TYPE_LPDDR3:
    case TYPE_BUILTIN:
        return true;
    default:
        return false;
    }
}

} // namespace

SpdReadOutcome ExpectedSpdRead(uint32_t mode, const SpdByteSource& read,
                               const std::span<const SpdReadRow> (&tables)[3]) {
    SpdReadOutcome outcome{std::vector<uint8_t>(SPD_BYTES, 0), 0};
    ReadRange(read, outcome.buffer, 2, 1);
    const uint8_t type = outcome.buffer[2];
    const std::span<const SpdReadRow> table = type == TYPE_DDR4     ? tables[1]
                                              : type == TYPE_LPDDR3 ? tables[2]
                                                                    : tables[0];
    // The row's mode bit is bit (mode AND 31) of its mask: mode 33 reads the rows of mode 1.
    const uint32_t modeBit = mode & 31;
    for (const SpdReadRow& row : table) {
        if (modeBit >= 8 || (row.modeMask & (1u << modeBit)) == 0) {
            continue;
        }
        if (!ReadRange(read, outcome.buffer, row.start, uint32_t{row.end} - row.start + 1)) {
            return outcome;
        }
        // This tests the whole mode, so mode 32 reads mode 0's rows but skips the profile check.
        // Stopping here still returns 1, while a refused range returns 0.
        if (mode == 0 && !ProfileHeaderHolds(outcome.buffer, row.start)) {
            break;
        }
    }
    outcome.result = 1;
    return outcome;
}

} // namespace vboard
