// The policy records in the reports: found by PPI GUID, decoded field by field in the text
// report with their bytes and bit fields (arrays of bytes on one line, blocks element by
// element), and the whole record as hex in the JSON report.
#include "JsonReport.h"
#include "Records.h"
#include "Reports.h"
#include "SampleBoot.h"
#include "policy/PchPolicy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace sim {

using vboard::BootRecord;

namespace {

// Builds policy records byte by byte and checks how the reports find, decode and print them.
// WithPolicies adds three records to SampleBoot, using this helper to place values at raw offsets;
// ReportText shows them field by field and JsonReport as one hex string. Values are copied in the
// host's byte order, so the expected bytes assume a little-endian host. The last test needs no
// boot: it checks the table of fields itself.
template <typename Word>
void Put(std::vector<uint8_t>& record, uint32_t offset, Word value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

BootRecord WithPolicies() {
    BootRecord boot = SampleBoot();
    boot.ppiData.push_back({SILICON_BASE_POLICY_PPI_GUID,
                            0x00800100,
                            {0x02, 0x02, 0x0A, 0x00, 0x00, 0x00, 0x60, 0xFE, 0x00, 0x00,
                             0x20, 0x00, 0x00, 0xD0, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00}});
    // Everything not set below stays zero, so a field read from a wrong offset tends to show 0.
    std::vector<uint8_t> pch(sizeof(PchPolicy), 0);
    pch[0] = 18;
    Put<uint32_t>(pch, 0x18 + 100 * 3, 0x02021825); // root port 3: clock-request line 1
    // Root port blocks start at 0x18 and are 100 bytes apart, which puts block 3 at 0x144 and its
    // port index at 0x14A.
    Put<uint8_t>(pch, 0x18 + 100 * 3 + 6, 3);
    // 0x287 has bits 0, 1, 2, 7 and 9 set. Bit 7 is the clock-request flag, and the number starts
    // at bit 8, so bit 9 makes it 2.
    Put<uint32_t>(pch, 0xABC, 0x287);
    for (uint32_t k = 0; k < 11; ++k) {
        // Eleven different values, so a shifted or swapped byte is visible in the printed line.
        pch[0xBC8 + k] = static_cast<uint8_t>(k);
    }
    // Element 2 of 44-byte blocks lies at 0xDC4. 0x2A shifted by 15 is 0x150000, and combined with
    // 0x00214000 it gives the 0x00354000 expected in the text.
    Put<uint32_t>(pch, 0xD6C + 44 * 2, 0x00214000 | (0x2Au << 15));
    boot.ppiData.push_back({PCH_POLICY_PPI_GUID, 0x00800200, pch});
    boot.ppiData.push_back({COMPACT_POLICY_PPI_GUID, 0x00801700, {0x02, 0x06, 0x00, 0x00}});
    return boot;
}

TEST(PolicyReport, SiliconBasePolicyFieldsWithTheirBytesAndBits) {
    const std::string report = ReportText(WithPolicies());
    ExpectLine(report, "SiliconBasePolicy (SiliconBasePolicyPpi, "
                       "02020a00000060fe0000200000d0100001000000)");
    ExpectLine(report, "  Header              0x0202  [02 02]  Revision=0x2 Byte1=0x2");
    // A one-byte field has no bracketed bytes, as they would only repeat the value.
    ExpectLine(report, "  Byte2               0x0A");
    ExpectLine(report, "  MmioWindowBase      0xFE600000  [00 00 60 fe]");
    ExpectLine(report, "  IoWindowBase        0xD000  [00 d0]");
    ExpectLine(report, "  Flags               0x00000001  [01 00 00 00]  BoardIdPending=0x1");
    ExpectLine(report, "CompactPolicy (CompactPolicyPpi, 02060000)");
    ExpectLine(report, "  Options             0x06  Bit1=0x1 Bit2=0x1");
}

TEST(PolicyReport, PchPolicyBlocksElementByElementAndByteArraysOnOneLine) {
    const std::string report = ReportText(WithPolicies());
    ExpectLine(report, "PchPolicy (PchPolicyPpi, 5160 bytes)");
    ExpectLine(report, "  RootPort[3].Options 0x02021825  [25 18 02 02]  Enabled=0x1 Bit1=0x0 "
                       "Bit2=0x1 Bit4=0x0 Bit5=0x1 ClockRequestPresent=0x1 ClockRequestNumber=0x1 "
                       "Bit16=0x0 Bit17=0x1 Bits18To24=0x0 Bit25=0x1 Bit26=0x0 Bit31=0x0");
    ExpectLine(report, "  RootPort[3].PortIndex 0x03");
    ExpectLine(report, "  LanOptions          0x00000287  [87 02 00 00]  Enabled=0x1 Bit1=0x1 "
                       "Bit2=0x1 ClockRequestPresent=0x1 ClockRequestNumber=0x2");
    ExpectLine(report, "  SerialIoMode[0..10] 00 01 02 03 04 05 06 07 08 09 0a");
    ExpectLine(report, "  SataLaneTuning[2].Word0 0x00354000  [00 40 35 00]  Valid150=0x1 "
                       "Value150=0x2A ValidA0Low=0x1 ValueA0Low=0x0");
    // Nothing wrote to this field; zero fields are listed like the others.
    ExpectLine(report, "  LaneParamList[4].ParamB 0x00");
    // Blocks come one after the other, each with all its members.
    const size_t port3 = report.find("  RootPort[3].Options");
    const size_t port4 = report.find("  RootPort[4].Options");
    ASSERT_NE(port3, std::string::npos);
    EXPECT_LT(report.find("  RootPort[3].Options2"), port4);
}

TEST(PolicyReport, AShortRecordShowsWhatIsMissing) {
    BootRecord boot = WithPolicies();
    // Entry 1 is the PCH policy, the second record WithPolicies adds. The cut at 0xABE falls
    // inside the four-byte LanOptions at 0xABC, and a field with only part of its bytes counts as
    // missing.
    boot.ppiData[1].data.resize(0xABE);
    const std::string report = ReportText(boot);
    ExpectLine(report, "PchPolicy (PchPolicyPpi, 2750 bytes, only 2750 of 5160 bytes)");
    ExpectLine(report, "  LanOptions          missing");
    ExpectLine(report, "  SerialIoMode[0..10] missing");
}

TEST(PolicyReport, PoliciesNotInstalledAreNamed) {
    const std::string report = ReportText(SampleBoot());
    ExpectLine(report, "PchPolicy: not published (no PchPolicyPpi)");
    EXPECT_TRUE(JsonReport(SampleBoot())["records"]["PchPolicy"].is_null());
}

TEST(PolicyReport, JsonRecordsHoldTheWholeRecordAsHex) {
    const auto records = JsonReport(WithPolicies())["records"];
    EXPECT_EQ(records["SiliconBasePolicy"], "02020a00000060fe0000200000d0100001000000");
    EXPECT_EQ(records["CompactPolicy"], "02060000");
    const std::string pch = records["PchPolicy"];
    ASSERT_EQ(pch.size(), 2 * sizeof(PchPolicy));
    EXPECT_EQ(pch.substr(0, 2), "12");
    // Two hex digits per byte, so a byte offset is doubled to index the string.
    EXPECT_EQ(pch.substr(2 * 0xABC, 8), "87020000");
}

// Every field of the PCH policy lies inside the record and no two overlap, element by element.
TEST(PolicyReport, ThePchPolicyFieldsCoverDistinctBytesInsideTheRecord) {
    const RecordLayout* pch = nullptr;
    for (const RecordLayout& layout : PolicyRecords()) {
        // Keeps the address of the matching layout for use after the loop, so the layouts must
        // outlive it.
        pch = layout.name == "PchPolicy" ? &layout : pch;
    }
    ASSERT_NE(pch, nullptr);
    // Holds for each byte the index of the field that claimed it, or -1. Bytes that stay at -1 are
    // gaps, which the test allows.
    std::vector<int> owner(pch->size, -1);
    for (size_t f = 0; f < pch->fields.size(); ++f) {
        const RecordField& field = pch->fields[f];
        for (uint32_t index = 0; index < field.count; ++index) {
            for (uint32_t byte = 0; byte < field.width; ++byte) {
                const uint32_t offset = field.ElementOffset(index) + byte;
                // Must stop the test, because the offset is used as an index into owner right
                // after.
                ASSERT_LT(offset, pch->size) << field.name;
                // Also catches a field overlapping itself, as when its elements are spaced closer
                // than their width.
                EXPECT_EQ(owner[offset], -1) << field.name << " overlaps at " << offset;
                owner[offset] = static_cast<int>(f);
            }
        }
    }
}

} // namespace
} // namespace sim
