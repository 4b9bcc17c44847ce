// The JSON report's shape on a hand-made boot: member names and order, integer numbers,
// registry-form GUIDs, lower-case hex, and null for what did not happen.
#include "JsonReport.h"
#include "Reports.h"
#include "SampleBoot.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

namespace sim {

using vboard::BootRecord;

namespace {

using nlohmann::json;

// Checks the JSON report member by member against the boot that SampleBoot builds, or a copy of it
// with one part changed. Two tests walk the result of JsonReport itself, because the order of
// members is what they check. The others take ReportJson into nlohmann::json, which sorts its
// keys, so their comparisons cover names, types and values but not order. Whole objects are
// compared where possible, which makes an extra member fail as surely as a missing one.
TEST(JsonReport, MembersInContractOrder) {
    const auto report = JsonReport(SampleBoot());
    std::vector<std::string> keys;
    for (const auto& [key, value] : report.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "scenario",       "backend",      "image_base", "status",  "boot_mode",
                  "post_codes",     "ppis",         "hobs",       "records", "memory_buffers",
                  "memory_init",    "pcd",          "board",      "pch",     "boot_mode_decision",
                  "default_store",  "me_functions", "gpio",       "reset",   "resets_requested",
                  "cache_requests", "waits",        "degraded",   "audit",   "defects",
                  "stats"}));
}

TEST(JsonReport, StatusIsAnIntegerOrNullWhenNotReached) {
    const json report = ReportJson(SampleBoot());
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. main_sequence has to be there as null, not left out.
    EXPECT_EQ(report["status"], (json{{"entry", 0}, {"main_sequence", nullptr}}));

    BootRecord failed = SampleBoot();
    failed.mainSequenceStatus = STATUS_NOT_FOUND;
    const json status = ReportJson(failed)["status"];
    // An error status has its top bit set, so as a signed 32-bit number 0x8000000E would come out
    // as -2147483634. The type is checked before the value because get would convert a negative
    // number without complaint.
    ASSERT_TRUE(status["main_sequence"].is_number_unsigned());
    EXPECT_EQ(status["main_sequence"].get<uint64_t>(), 0x8000000Eu);
}

TEST(JsonReport, ScalarsAndPostCodesAreIntegers) {
    const json report = ReportJson(SampleBoot());
    EXPECT_EQ(report["scenario"], "sample");
    EXPECT_EQ(report["backend"], "host");
    EXPECT_EQ(report["boot_mode"], 0x11);
    // A braced list of plain values makes a JSON array, here [48448, 18]. In the next check the
    // doubled braces make an array holding one object.
    EXPECT_EQ(report["post_codes"], (json{0xBD40, 0x12}));
    EXPECT_EQ(report["pcd"], (json{{{"token", 6}, {"value", 1}}}));
    EXPECT_EQ(report["reset"], (json{{"port", 0xCF9}, {"value", 6}}));
    EXPECT_EQ(report["defects"], (json{"write to flash at 0xFFD1A930"}));
    // The sample has no instruction count and no stack peak. Both stay in the report as null,
    // which can't be mistaken for a measured zero.
    EXPECT_EQ(report["stats"], (json{{"accesses", 12345},
                                     {"virtual_time_ns", 987654321},
                                     {"instructions", nullptr},
                                     {"stack_peak_bytes", nullptr}}));
}

TEST(JsonReport, NoResetIsNull) {
    BootRecord boot = SampleBoot();
    // The first reset is the record's member, the second the call that empties it.
    boot.reset.reset();
    EXPECT_TRUE(ReportJson(boot)["reset"].is_null());
}

TEST(JsonReport, ResetsRequestedListTheTypesInCallOrder) {
    BootRecord boot = SampleBoot();
    // No requests give an empty array, not null, so a reader can loop over it without a check.
    EXPECT_EQ(ReportJson(boot)["resets_requested"], json::array());
    // Type 4 appears twice on purpose: repeated requests must be neither merged nor sorted.
    boot.resetsRequested = {{4}, {4}, {2}};
    EXPECT_EQ(ReportJson(boot)["resets_requested"],
              (json{{{"type", 4}}, {{"type", 4}}, {{"type", 2}}}));
}

TEST(JsonReport, PpisCarryRegistryGuidsAndNamesOfKnownOnesOnly) {
    const json ppis = ReportJson(SampleBoot())["ppis"];
    ASSERT_EQ(ppis.size(), 2u);
    EXPECT_EQ(ppis[0], (json{{"guid", "2AB86EF5-ECB5-4134-B556-3854CA1FE1B4"},
                             {"name", "EFI_PEI_READ_ONLY_VARIABLE2_PPI"},
                             {"installed_by", "board"}}));
    // A GUID without a known name has no name member at all; a null one would make this comparison
    // fail.
    EXPECT_EQ(ppis[1],
              (json{{"guid", "A1B2C3D4-0E0F-ABCD-EF01-23456789ABCD"}, {"installed_by", "module"}}));
}

TEST(JsonReport, HobsInListOrderWithDataAfterTheirHeader) {
    const json hobs = ReportJson(SampleBoot())["hobs"];
    ASSERT_EQ(hobs.size(), 7u);
    EXPECT_EQ(hobs[0]["type"], 1);
    EXPECT_EQ(hobs[0]["length"], 56);
    EXPECT_FALSE(hobs[0].contains("guid"));
    EXPECT_FALSE(hobs[0].contains("name"));
    EXPECT_EQ(hobs[0]["data"].get<std::string>().substr(0, 16), "0900000011000000");
    // The length counts the 8-byte header and data does not: 56 - 8 = 48 bytes, or 96 hex digits.
    EXPECT_EQ(hobs[0]["data"].get<std::string>().size(), 96u);

    // For a GUID HOB the GUID is left out of data as well: 40 - 8 - 16 = 16 bytes. These are the
    // ten bytes of the record and six of padding up to a multiple of eight.
    EXPECT_EQ(hobs[1], (json{{"type", 4},
                             {"length", 40},
                             {"guid", "54C61C94-287D-4DC5-99D5-D38D1A53AE6B"},
                             {"name", "PlatformInfoHob"},
                             {"data", "01015700000000010200000000000000"}}));
    // A type the report doesn't know still shows its raw bytes, 16 - 8 = 8 of them, without guid
    // or name.
    EXPECT_EQ(hobs[6], (json{{"type", 0x7777}, {"length", 16}, {"data", "abcd000000000010"}}));
}

TEST(JsonReport, PlatformInfoIsTheTenBytesOfTheFirstHob) {
    EXPECT_EQ(ReportJson(SampleBoot())["records"], (json{{"PlatformInfo", "01015700000000010200"},
                                                         {"ConsoleInfo", nullptr},
                                                         {"TcoTimeoutHob", nullptr},
                                                         {"SiliconBasePolicy", nullptr},
                                                         {"PchPolicy", nullptr},
                                                         {"CpuPolicy", nullptr},
                                                         {"SmxBlock", nullptr},
                                                         {"CompactPolicy", nullptr},
                                                         {"MemoryPolicy", nullptr},
                                                         {"MePolicy", nullptr}}));

    BootRecord none = SampleBoot();
    // The end of the range is exclusive, so this removes hobs[1] and hobs[2] and keeps the other
    // five.
    none.hobs.erase(none.hobs.begin() + 1, none.hobs.begin() + 3);
    EXPECT_TRUE(ReportJson(none)["records"]["PlatformInfo"].is_null());
}

TEST(JsonReport, PolicyRecordsFollowTheirInstallOrderWithTheSaferModeBlockAfterItsOwner) {
    const auto report = JsonReport(SampleBoot());
    std::vector<std::string> keys;
    for (const auto& [key, value] : report["records"].items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"PlatformInfo", "ConsoleInfo", "TcoTimeoutHob",
                                        "SiliconBasePolicy", "PchPolicy", "CpuPolicy", "SmxBlock",
                                        "CompactPolicy", "MemoryPolicy", "MePolicy"}));
}

TEST(JsonReport, TheSaferModeBlockIsTheBytesCpuPolicyPointsTo) {
    BootRecord boot = SampleBoot();
    std::vector<uint8_t> cpuPolicy(36, 0);
    cpuPolicy[0] = 12;
    // The pointer at offset 12 is little-endian: bytes 40 00 80 00 read as 0x00800040.
    cpuPolicy[12] = 0x40; // SmxBlock at 0x00800040
    cpuPolicy[14] = 0x80;
    boot.ppiData.push_back({CPU_POLICY_PPI_GUID, 0x00800000, cpuPolicy});
    std::vector<uint8_t> smx(84, 0);
    smx[2] = 0x05;
    // The entry repeats the owner's GUID, the pointer's offset 12 and the address it holds,
    // followed by the 84 bytes found there, which become 168 hex digits.
    boot.linkedData.push_back({CPU_POLICY_PPI_GUID, 12, 0x00800040, smx});
    const json records = ReportJson(boot)["records"];
    EXPECT_EQ(records["CpuPolicy"].get<std::string>().substr(0, 8), "0c000000");
    EXPECT_EQ(records["SmxBlock"].get<std::string>().size(), 168u);
    EXPECT_EQ(records["SmxBlock"].get<std::string>().substr(0, 8), "00000500");

    // The pointer in the CPU policy is still set, so null here shows that the block's bytes come
    // from linkedData alone.
    boot.linkedData.clear();
    EXPECT_TRUE(ReportJson(boot)["records"]["SmxBlock"].is_null());
}

TEST(JsonReport, SixtyFourBitValuesStayExact) {
    BootRecord boot = SampleBoot();
    boot.pcd = {{6, 0xFFFFFFFFFFFFFFFFull}};
    // A double holds 53 significant bits and would round this to 0x8000000000000000; the low bit
    // survives only if the number stays an integer all the way.
    boot.virtualTimeNs = 0x8000000000000001ull;
    const json report = ReportJson(boot);
    EXPECT_EQ(report["pcd"][0]["value"].get<uint64_t>(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(report["stats"]["virtual_time_ns"].get<uint64_t>(), 0x8000000000000001ull);
}

} // namespace
} // namespace sim
