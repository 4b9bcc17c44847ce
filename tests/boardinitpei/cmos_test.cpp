// The CMOS byte sum and checksum through ports 0x70/0x71, against the RTC model's RAM.
#include "PoweredBoard.h"
#include "core/Cmos.h"
#include "devices/BoardModels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills the RTC model's RAM with known patterns, then checks CmosByteSum and UpdateCmosChecksum by
// both their results and their port traffic. The fill goes straight into the model, and its values
// wrap at 256. Each test notes the access count just before the call under test, so only that
// call's accesses are compared.
void FillCmos(vboard::RtcCmos& rtc, uint8_t first, uint8_t end, uint8_t start, uint8_t step) {
    uint8_t value = start;
    for (uint32_t index = first; index < end; ++index, value = static_cast<uint8_t>(value + step)) {
        rtc.SetByte(static_cast<uint8_t>(index), value);
    }
}

struct SumCase {
    uint8_t first;
    uint8_t end;
    uint16_t sum;
    uint32_t accesses; // an index write and a data read per byte
};

// An empty or reversed range sums to 0 without touching a port. For 0x40 to 0x6E, 46 bytes run
// 0x80 to 0xAD: 5888 + 1035 = 6923, with 92 accesses.
TEST(CmosByteSum, SumsTheBytesFromFirstUpToEnd) {
    // Bytes 0x40.. hold 0x80, 0x81, ...; 0x0E..0x3F hold 0xFF.
    const SumCase cases[] = {
        {0x40, 0x40, 0, 0},           {0x41, 0x40, 0, 0},
        {0x40, 0x41, 0x80, 2},        {0x40, 0x6E, 46 * 0x80 + 45 * 46 / 2, 92},
        {0x0E, 0x40, 50 * 0xFF, 100}, {0x0E, 0x7F, 50 * 0xFF + 63 * 0x80 + 62 * 63 / 2, 226},
    };
    for (const SumCase& c : cases) {
        PoweredBoard powered;
        vboard::RtcCmos& rtc = powered.board.models().rtc();
        FillCmos(rtc, 0x0E, 0x40, 0xFF, 0);
        FillCmos(rtc, 0x40, 0x80, 0x80, 1);
        const uint64_t start = powered.AccessCount();
        EXPECT_EQ(CmosByteSum(c.first, c.end), c.sum) << std::hex << +c.first << " " << +c.end;
        const auto accesses = powered.AccessesFrom(start);
        ASSERT_EQ(accesses.size(), c.accesses);
        // Accesses come in pairs, so i / 2 is the byte's offset: i = 2 is the index write for
        // first + 1.
        for (size_t i = 0; i < accesses.size(); i += 2) {
            EXPECT_EQ(accesses[i].dir, vboard::AccessDir::Write);
            EXPECT_EQ(accesses[i].address, 0x70u);
            EXPECT_EQ(accesses[i].value, c.first + i / 2);
            EXPECT_EQ(accesses[i + 1].dir, vboard::AccessDir::Read);
            EXPECT_EQ(accesses[i + 1].address, 0x71u);
        }
    }
}

TEST(UpdateCmosChecksum, WritesTheSumHighByteFirstAfterTheRange) {
    PoweredBoard powered;
    vboard::RtcCmos& rtc = powered.board.models().rtc();
    // The 46 values wrap past 0xFF and sum to 3905, or 0x0F41. Its two bytes differ, so a swapped
    // order would be caught.
    FillCmos(rtc, 0x40, 0x6E, 0xF0, 3);
    rtc.SetByte(0x6E, 0xAA);
    rtc.SetByte(0x6F, 0xBB);
    rtc.SetByte(0x70, 0xCC); // the byte after the checksum
    const uint16_t sum = CmosByteSum(0x40, 0x6E);
    const uint64_t start = powered.AccessCount();
    UpdateCmosChecksum(0x40, 0x6E);
    EXPECT_EQ(rtc.Byte(0x6E), sum >> 8);
    EXPECT_EQ(rtc.Byte(0x6F), sum & 0xFF);
    EXPECT_EQ(rtc.Byte(0x70), 0xCC);
    // Skips the 92 accesses that sum the 46 bytes again, leaving the two index and data pairs that
    // store the checksum.
    const auto accesses = powered.AccessesFrom(start + 92);
    ASSERT_EQ(accesses.size(), 4u);
    const std::vector<std::pair<uint32_t, uint64_t>> writes = {
        {0x70, 0x6E}, {0x71, static_cast<uint64_t>(sum >> 8)}, {0x70, 0x6F}, {0x71, sum & 0xFFu}};
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(accesses[i].dir, vboard::AccessDir::Write);
        EXPECT_EQ(accesses[i].address, writes[i].first);
        EXPECT_EQ(accesses[i].value, writes[i].second);
    }
}

} // namespace
