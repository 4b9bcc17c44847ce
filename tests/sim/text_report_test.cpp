// The text report on a hand-made boot: codes and statuses in hex with their names, HOBs decoded
// by type, PlatformInfo field by field.
#include "HobText.h"
#include "Reports.h"
#include "SampleBoot.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

namespace sim {

using vboard::BootRecord;
using vboard::HobRecord;

namespace {

// Only the entry status is changed; the main sequence and the boot mode come from SampleBoot as
// they are. A main sequence that never ran has to be reported in words, not as a status of 0.
TEST(TextReport, StatusesAndBootModeInHexWithNames) {
    BootRecord boot = SampleBoot();
    boot.entryStatus = STATUS_NOT_FOUND;
    const std::string report = ReportText(boot);
    ExpectLine(report, "  entry point         0x8000000E NOT_FOUND");
    ExpectLine(report, "  main sequence       not reached");
    ExpectLine(report, "  final boot mode     0x11 BOOT_ON_S3_RESUME");
}

// A status missing from the name table must still show its number, so that an unexpected code
// isn't lost from the report.
TEST(TextReport, StatusWithoutANameIsHexOnly) {
    BootRecord boot = SampleBoot();
    boot.mainSequenceStatus = 0x80000099;
    ExpectLine(ReportText(boot), "  main sequence       0x80000099");
}

TEST(TextReport, PostCodesInOrderEightPerLine) {
    BootRecord boot = SampleBoot();
    ExpectLine(ReportText(boot), "  0xBD40 0x0012");
    boot.postCodes.clear();
    // Nine codes are one more than a line holds, so the ninth must wrap onto a line of its own.
    for (uint16_t code = 1; code <= 9; ++code) {
        boot.postCodes.push_back(code);
    }
    const std::string report = ReportText(boot);
    ExpectLine(report, "POST codes (9, in order)");
    ExpectLine(report, "  0x0001 0x0002 0x0003 0x0004 0x0005 0x0006 0x0007 0x0008");
    ExpectLine(report, "  0x0009");
    // With no codes the heading itself says so, in place of a count of 0 followed by nothing.
    boot.postCodes.clear();
    ExpectLine(ReportText(boot), "POST codes: none");
}

// The second GUID has no known name and is printed alone. The word before the GUID tells who
// installed the PPI, the board or the module.
TEST(TextReport, PpisWithInstallerAndKnownNames) {
    const std::string report = ReportText(SampleBoot());
    ExpectLine(report, "    1  board   2AB86EF5-ECB5-4134-B556-3854CA1FE1B4 "
                       "EFI_PEI_READ_ONLY_VARIABLE2_PPI");
    ExpectLine(report, "    2  module  A1B2C3D4-0E0F-ABCD-EF01-23456789ABCD");
}

// The addresses follow from the lengths: the first HOB is 56 bytes, 0x38, so the second starts at
// 0xFEF00038. The last has a type without a name, 0x7777, so it gets no decoded fields, only a
// dump of the 8 bytes left of its 16 after the header.
TEST(TextReport, HobsDecodedByType) {
    const std::string report = ReportText(SampleBoot());
    ExpectLine(report, "    1  0xFEF00000  0x0001 HANDOFF, 56 bytes");
    ExpectLine(report, "        BootMode            0x11 BOOT_ON_S3_RESUME");
    ExpectLine(report, "        EfiFreeMemoryBottom 0x00000000FEF00200");
    ExpectLine(report, "    2  0xFEF00038  0x0004 GUID_EXTENSION, 40 bytes");
    ExpectLine(report,
               "        Name                54C61C94-287D-4DC5-99D5-D38D1A53AE6B PlatformInfoHob");
    ExpectLine(report, "          0000  01 01 57 00 00 00 00 01  02 00 00 00 00 00 00 00");
    ExpectLine(report, "        ResourceType        0x00000001 MEMORY_MAPPED_IO");
    // 0x403 has bits 0, 1 and 10 set, which give the three names in that order.
    ExpectLine(report, "        ResourceAttribute   0x00000403 PRESENT INITIALIZED UNCACHEABLE");
    ExpectLine(report, "        PhysicalStart       0x00000000E0000000");
    ExpectLine(report, "        MemoryType          0x0000000B EfiMemoryMappedIO");
    ExpectLine(report, "        SizeOfMemorySpace   39 bits");
    ExpectLine(report, "    7  0xFEF000F8  0x7777, 16 bytes");
    ExpectLine(report, "          0000  ab cd 00 00 00 00 00 10");
}

// The length of 16 counts the 8-byte HOB header, while data holds only the bytes after it. Eight
// bytes can't hold even the owner GUID of a resource descriptor, so they are dumped. The full text
// is compared, which also fixes the indent on both lines.
TEST(HobText, ShortHobIsDumpedNotDecoded) {
    HobRecord hob;
    hob.type = HOB_TYPE_RESOURCE_DESCRIPTOR;
    hob.length = 16;
    hob.data = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(HobDetails(hob, "  "),
              "  too short to decode; data:\n    0000  01 02 03 04 05 06 07 08\n");
}

// The dump stops after 256 bytes, sixteen rows of sixteen: 0x00f0 is the last row and 0x0100 must
// not appear. The remaining 1000 - 256 = 744 bytes are only counted.
TEST(HobText, LargeDataIsCutWithACount) {
    HobRecord hob;
    hob.type = HOB_TYPE_GUID_EXTENSION;
    hob.guid = UNKNOWN_GUID;
    hob.data.assign(1000, 0xEE);
    const std::string details = HobDetails(hob, "");
    EXPECT_NE(details.find("data                1000 bytes\n"), std::string::npos) << details;
    EXPECT_NE(details.find("\n  00f0  ee"), std::string::npos) << details;
    EXPECT_EQ(details.find("\n  0100  "), std::string::npos) << details;
    EXPECT_NE(details.find("  ... 744 more bytes"), std::string::npos) << details;
}

// The structure is 10 bytes, though the HOB carries 16 because its length is rounded up to 8.
// BoardId is stored low byte first at offset 2, so the bytes 57 00 read as 0x0057; the bytes at
// offsets 7, 8 and 9 are 01, 02 and 00.
TEST(TextReport, PlatformInfoFieldByField) {
    const std::string report = ReportText(SampleBoot());
    ExpectLine(report, "PlatformInfo (PlatformInfoHob, 01015700000000010200)");
    ExpectLine(report, "  Revision            0x01");
    ExpectLine(report, "  BoardId             0x0057  [57 00]");
    ExpectLine(report, "  Reserved7           0x01");
    ExpectLine(report, "  BoardSku            0x02");
    ExpectLine(report, "  Reserved9           0x00");
}

TEST(TextReport, ShortPlatformInfoShowsWhatIsMissing) {
    BootRecord boot = SampleBoot();
    // hobs[1] is the HOB the report numbers 2. Three bytes hold only the first half of BoardId,
    // and a field that is cut short must be reported as missing and not shown from half its bytes.
    boot.hobs[1].data = {0x01, 0x01, 0x57};
    const std::string report = ReportText(boot);
    ExpectLine(report, "PlatformInfo (PlatformInfoHob, 010157, only 3 of 10 bytes)");
    ExpectLine(report, "  BoardId             missing");
}

TEST(TextReport, PcdResetDefectsAndTotals) {
    const std::string report = ReportText(SampleBoot());
    ExpectLine(report, "  token 6             set 0x0001");
    ExpectLine(report, "Reset: 0x06 written to port 0x0CF9 ended the boot");
    ExpectLine(report, "  - write to flash at 0xFFD1A930");
    ExpectLine(report, "  accesses            12345");
    ExpectLine(report, "  virtual time        987654321 ns (987.654 ms)");

    // Works on a second copy, so the filled report above and the empty one below come from the
    // same sample. Each emptied section must still print a line saying there is nothing.
    BootRecord quiet = SampleBoot();
    quiet.reset.reset();
    quiet.defects.clear();
    quiet.pcd.clear();
    const std::string calm = ReportText(quiet);
    ExpectLine(calm, "Reset: none");
    ExpectLine(calm, "Defects: none");
    ExpectLine(calm, "PCD calls: none");
}

// The records are raw little-endian bytes. Bytes 4..7 of the CPU record give CpuOptions 0x30, so
// bits 4 and 5 are set. Bytes 8..11 give PrmrrSize 0x08000000, and bytes 12..15 give the SmxBlock
// pointer 0x00800240. In the ME record 0x3D is binary 111101, so the flag of bit 1 is the one
// shown as 0, and dc 05 reads as 0x05DC.
TEST(TextReport, CpuAndMePoliciesFieldByFieldWithTheirBytesAndBits) {
    BootRecord boot = SampleBoot();
    boot.ppiData.push_back(
        {CPU_POLICY_PPI_GUID,
         0x00800100,
         {0x0C, 0,    0, 0, 0x30, 0, 0, 0, 0, 0, 0,    0x08, 0x40, 0x02, 0x80, 0x00, 0x00, 0x40,
          0x00, 0x18, 0, 0, 0,    0, 0, 0, 0, 0, 0x80, 0x02, 0x80, 0x00, 0,    0,    0,    0}});
    boot.ppiData.push_back(
        {ME_POLICY_PPI_GUID, 0x00800200, {0x02, 0x3D, 0, 0, 0xDC, 0x05, 0x2C, 0x01}});
    // With only byte 2 of the first eight set to 5, the 64-bit SmxValue0 reads 5 << 16 = 0x50000.
    std::vector<uint8_t> smx(84, 0);
    smx[2] = 0x05;
    smx[10] = 0x0E;
    // The 12 is the offset of the pointer in the CPU record, and the address equals the one stored
    // there; keep the two in step when changing the record's bytes.
    boot.linkedData.push_back({CPU_POLICY_PPI_GUID, 12, 0x00800240, smx});
    const std::string report = ReportText(boot);
    ExpectLine(report, "CpuPolicy (CpuPolicyPpi, 0c00000030000000000000084002800000400018"
                       "00000000000000008002800000000000)");
    ExpectLine(report, "  CpuOptions          0x00000030  [30 00 00 00]  Option0=0x0 Option2=0x0 "
                       "Option3=0x0 Option4=0x1 SgxEnabled=0x1 Option6=0x0");
    ExpectLine(report, "  PrmrrSize           0x08000000  [00 00 00 08]");
    ExpectLine(report, "  SmxBlock            0x00800240  [40 02 80 00]");
    ExpectLine(report, "SmxBlock (pointed to by the record of CpuPolicyPpi, 84 bytes)");
    ExpectLine(report, "  SmxValue0           0x0000000000050000  [00 00 05 00 00 00 00 00]");
    ExpectLine(report, "  SmxWord50           0x00000000  [00 00 00 00]  Bit0=0x0");
    ExpectLine(report, "  MeFlags             0x3D  OptionsByte6=0x1 OptionsByte11=0x0 "
                       "OptionsByte10=0x1 ExtensionByte8=0x1 OptionsByte2=0x1 ExtensionByte10=0x1");
    ExpectLine(report, "  MeTimeout0          0x05DC  [dc 05]");

    // The CPU record keeps its pointer bytes here and only the linked data is gone, so the report
    // goes by the linked data and not by the pointer.
    boot.linkedData.clear();
    ExpectLine(ReportText(boot),
               "SmxBlock: not published (the record of CpuPolicyPpi points to none)");
}

// These are requests made through the PPI and are kept apart from boot.reset, the port write that
// ended the boot.
TEST(TextReport, ResetRequestsInCallOrder) {
    BootRecord boot = SampleBoot();
    ExpectLine(ReportText(boot), "Reset requests: none");
    // 4 comes before 2 so that a report that sorted the requests by type would fail.
    boot.resetsRequested = {{4}, {2}};
    const std::string report = ReportText(boot);
    ExpectLine(report, "Reset requests (2, in call order, through ResetRequestPpi)");
    ExpectLine(report, "    1  type 4");
    ExpectLine(report, "    2  type 2");
}

} // namespace
} // namespace sim
