// The reports on board identification and console selection, from hand-made observations: the
// FRU reads and product name, the matched row or the reason none matched, the strap's console
// case, ConsoleInfo field by field, and the JSON "board" member.
#include "JsonReport.h"
#include "Reports.h"
#include "SampleBoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {

using vboard::BootRecord;
using vboard::SmbusTransaction;

namespace {

using nlohmann::json;

// One SMBus read of the FRU EEPROM, with the offset in the command byte. A read that nothing
// acknowledged is passed with no bytes.
SmbusTransaction FruRead(uint8_t offset, std::vector<uint8_t> bytes, bool acknowledged = true) {
    SmbusTransaction read;
    read.address = 0x57;
    read.protocol = 6;
    read.command = offset;
    read.acknowledged = acknowledged;
    read.bytesRead = std::move(bytes);
    return read;
}

// The four reads of a FRU image whose board area sits at offset 8 behind a 5-byte manufacturer.
std::vector<SmbusTransaction> NameReads(uint8_t typeLength, const std::string& sent) {
    // Each offset follows from the read before. Byte 3 counts in units of 8, so 0x01 puts the
    // board area at 8, and its manufacturer's type/length byte at 8 + 6 = 0x0E. The low six bits
    // of 0xC5 are the length 5, so the name's type/length byte is at 0x0E + 1 + 5 = 0x14 and the
    // name starts at 0x15.
    return {FruRead(0x03, {0x01}), FruRead(0x0E, {0xC5}), FruRead(0x14, {typeLength}),
            FruRead(0x15, std::vector<uint8_t>(sent.begin(), sent.end()))};
}

// Replaces only the SMBus observations of the sample boot, so the cases differ in nothing else.
BootRecord WithSmbus(std::vector<SmbusTransaction> reads, uint64_t stuckReads = 0) {
    BootRecord boot = SampleBoot();
    boot.board.smbus = std::move(reads);
    boot.board.smbusStuckReads = stuckReads;
    return boot;
}

// The two lines are looked for as whole lines of the text report. An empty nameLine skips the
// second check, and the stuck-controller case uses it for a line other than the product name.
struct MatchCase {
    const char* what;
    BootRecord boot;
    std::string matchLine;
    std::string nameLine;
};

// The low six bits of the first argument of NameReads are the name's length, as in 0xCF for the 15
// characters of "mini Pellun ULT". A row matches when its name begins the product name, not the
// other way round: "Pellun ULT rev B" finds row 2, while "Pellun UL", one letter short, finds
// none. In the cut case 0xFF announces 63 characters but only 22 arrive.
std::vector<MatchCase> MatchCases() {
    return {
        {"matched", WithSmbus(NameReads(0xCF, "mini Pellun ULT")),
         "  matched row         1 \"mini Pellun ULT\": BoardId 0x0057, BoardSku 2",
         "  product name        \"mini Pellun ULT\""},
        {"prefix", WithSmbus(NameReads(0xD0, "Pellun ULT rev B")),
         "  matched row         2 \"Pellun ULT\": BoardId 0x0056, BoardSku 2",
         "  product name        \"Pellun ULT rev B\""},
        {"unmatched", WithSmbus(NameReads(0xC9, "Pellun UL")),
         "  matched row         none: product name \"Pellun UL\" matches no row (POST code "
         "0xBD40)",
         "  product name        \"Pellun UL\""},
        {"cut to the buffer", WithSmbus(NameReads(0xFF, std::string(22, '\xFF'))),
         "  matched row         none: product name \"" +
             [] {
                 // The report writes each byte 0xFF as the four characters \xff, so the 22 bytes
                 // become 88 characters.
                 std::string escaped;
                 for (int i = 0; i < 22; ++i) {
                     escaped += "\\xff";
                 }
                 return escaped;
             }() +
             "\" matches no row (POST code 0xBD40)",
         ""},
        {"no acknowledge", WithSmbus({FruRead(0x03, {}, false)}),
         "  matched row         none: nothing acknowledged SMBus address 0x57: device error",
         "  product name        not read"},
        {"no board area", WithSmbus({FruRead(0x03, {0x00})}),
         "  matched row         none: common header byte 3 is 0: no board area",
         "  product name        not read"},
        {"stuck controller", WithSmbus({}, 1'000'000),
         "  matched row         none: the SMBus host controller never became idle (1000000 busy "
         "status reads): no transaction ran",
         "  controller stuck    1000000 host status reads found it busy"},
    };
}

TEST(BoardReport, NamesTheMatchedRowOrWhyNoneMatched) {
    for (const MatchCase& c : MatchCases()) {
        SCOPED_TRACE(c.what);
        const std::string report = ReportText(c.boot);
        ExpectLine(report, c.matchLine);
        if (!c.nameLine.empty()) {
            ExpectLine(report, c.nameLine);
        }
        const json board = JsonReport(c.boot)["board"];
        // Holds the two reports together: the JSON row is null exactly when the text line gives a
        // reason instead of a row.
        EXPECT_EQ(board["match"]["row"].is_null(), c.matchLine.find("none:") != std::string::npos);
    }
}

// The reads are shown as raw hex, so the name appears as its ASCII codes: 50 is "P" and the final
// 30 is "0". The JSON member carries the same digits next to the decoded product name.
TEST(BoardReport, ListsEachFruReadWithItsOffsetAndBytes) {
    const std::string report = ReportText(WithSmbus(NameReads(0xC9, "Pellun A0")));
    ExpectLine(report, "FRU EEPROM (SMBus address 0x57, 4 reads)");
    ExpectLine(report, "  offset 0x03         01");
    ExpectLine(report, "  offset 0x0E         c5");
    ExpectLine(report, "  offset 0x14         c9");
    ExpectLine(report, "  offset 0x15         50656c6c756e204130");

    const json board = JsonReport(WithSmbus(NameReads(0xC9, "Pellun A0")))["board"];
    ASSERT_EQ(board["fru_reads"].size(), 4u);
    // Comparing the whole object also fails on an added member, not just on a changed value.
    EXPECT_EQ(board["fru_reads"][3],
              (json{{"offset", 0x15}, {"acknowledged", true}, {"data", "50656c6c756e204130"}}));
    EXPECT_EQ(board["product_name"], "Pellun A0");
    EXPECT_EQ(board["match"],
              (json{{"row", 3}, {"name", "Pellun A0"}, {"board_id", 0x55}, {"board_sku", 2}}));
}

TEST(BoardReport, StrapConsoleCaseAndWiring) {
    BootRecord boot = SampleBoot();
    // Bit 6 lies outside the mask 0x3F, so 0x40 must select case 0 just as 0x00 would.
    boot.board.strap = 0x40;
    boot.board.strapReads = 2;
    // Each entry is logical device, register, value. The first writes 7 to register 0x07, which
    // selects the logical device, and the two after it are recorded under device 0x07.
    boot.board.superIoWrites = {{0x00, 0x07, 0x07}, {0x07, 0xF0, 0x51}, {0x07, 0xF1, 0x03}};
    boot.board.consoleControl = 0x04;
    boot.board.consoleConfig = 0xFF;
    boot.pcd = {{6, 0x82C0}};
    const std::string report = ReportText(boot);
    ExpectLine(report, "  strap               0x40, read 2 times");
    ExpectLine(report,
               "  console case        0 (strap AND 0x3F = 0x00): ConsoleKind 4, port value 0x82C0");
    ExpectLine(report, "  Super I/O           logical device 0x07, register 0xF0 = 0x51");
    ExpectLine(report, "  port 0xA2E          0xFF");
    ExpectLine(report, "  PCD token 6         0x82C0");

    // The same boot with a strap value that has no case of its own: 0x05 survives the mask and
    // takes the fallback kind and port value. Emptying the PCD list shows that an absent token is
    // reported as not set, not as zero.
    boot.board.strap = 0x05;
    boot.pcd.clear();
    const std::string other = ReportText(boot);
    ExpectLine(other,
               "  console case        other (strap AND 0x3F = 0x05): ConsoleKind 3, port value "
               "0x8888");
    ExpectLine(other, "  PCD token 6         not set");
    EXPECT_EQ(JsonReport(boot)["board"]["console_case"], "other");
}

TEST(BoardReport, ConsoleInfoFieldByFieldWithItsTypeGuidNamed) {
    BootRecord boot = SampleBoot();
    // Multi-byte fields are stored low byte first, so 15 81 reads as 0x8115. The same holds for
    // the first three GUID fields, C2 6F 20 29 giving 29206FC2, while its last eight bytes keep
    // their order.
    boot.hobs.push_back(
        GuidHob(0xFEF00200, CONSOLE_INFO_HOB_GUID,
                {0x02, 0x00, 0x00, 0x00, 0xC2, 0x6F, 0x20, 0x29, 0xAB, 0x9E, 0x12, 0x46,
                 0xAC, 0xA1, 0x1E, 0x3D, 0x09, 0x8F, 0xB1, 0xB3, 0x15, 0x81, 0x58, 0x22,
                 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x3F, 0x71, 0x03, 0x00, 0x3F, 0x71}));
    const std::string report = ReportText(boot);
    ExpectLine(report, "  ConsoleKind         0x00000002  [02 00 00 00]");
    ExpectLine(report, "  ConsoleTypeGuid     29206FC2-9EAB-4612-ACA1-1E3D098FB1B3 ConsoleType");
    ExpectLine(report, "  ConsolePortValue    0x8115  [15 81]");
    ExpectLine(report, "  ConsoleParameter22  0x2258  [58 22]");
    ExpectLine(report, "  ConsoleParameter32  0x713F0003  [03 00 3f 71]");
    // GuidHob pads these 36 bytes to 40, yet the JSON holds 72 hex digits: the record ends at its
    // own size and the padding is left out.
    EXPECT_EQ(JsonReport(boot)["records"]["ConsoleInfo"],
              "02000000c26f2029ab9e1246aca11e3d098fb1b31581582201000000"
              "03003f7103003f71");
}

} // namespace
} // namespace sim
