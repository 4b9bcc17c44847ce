// UpdatePchPolicy's rules for settings that the built-in record leaves at values no board of this
// tree changes: the SATA and USB port enables, SATA port bit 2 by platform flavour, the
// storage-remap entries, the lane parameter list, the per-bit masks, the options that depend on one
// another, the compact series' pin hand-over and the second trace region.
#include "PolicyTestSupport.h"
#include "PoweredBoard.h"
#include "policy/PchPolicy.h"
#include "policy/PlatformConfigDefaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The bits of the u32 at `offset` under `mask` after the update.
struct Expectation {
    uint32_t offset;
    uint32_t mask;
    // Compared with the masked word without any shift, so it has to be given in place: the value 2
    // in bits 22-24 is written 0x00800000.
    uint32_t value;
};

// One rule: set changes a copy of the built-in settings, and expected lists the bits to find
// afterwards. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct RuleCase {
    const char* name;
    std::function<void(PchSettings&)> set;
    std::vector<Expectation> expected;
    // Rows for the usual board leave this out. A row that names a PCH has to pass {} here, because
    // the members are filled by position.
    BoardRecordCase board = {};
    uint16_t pch = FULL_SERIES_PCH;
};

constexpr uint32_t SATA_PORT = 0x858;  // 8 bytes a port
constexpr uint32_t SATA_REMAP = 0x89C; // 12 bytes an entry
constexpr uint32_t LANE_PARAM_LIST = 0x13F8;
constexpr uint32_t USB2_PORT = 0x8D4; // 16 bytes a port
constexpr uint32_t USB3_PORT = 0x9D4; // 16 bytes a port

// Settings that a row does not touch keep their built-in values, and some expectations rely on
// that, such as a port that is still enabled by default.
const RuleCase RULE_CASES[] = {
    {"SataPortBit2OnlyWhereBit1IsSet",
     [](PchSettings& s) {
         // Port 0 has both bits and gives 0x6. Port 1 asks for bit 2 without bit 1 and gives 0.
         // Port 2 has bit 1 alone and gives 0x2.
         s.SataPortBit1[0] = 1;
         s.SataPortBit1[2] = 1;
         s.SataPortBit2[0] = 1;
         s.SataPortBit2[1] = 1;
         s.SataPortBit2[2] = 0;
     },
     {{SATA_PORT + 0, 0x6, 0x6}, {SATA_PORT + 8, 0x6, 0x0}, {SATA_PORT + 16, 0x6, 0x2}}},
    {"SataPortBit2LeftAloneOnAnotherFlavour",
     [](PchSettings& s) {
         s.SataPortBit1[0] = 1;
         s.SataPortBit2[0] = 1;
     },
     {{SATA_PORT, 0x6, 0x2}},
     {.platformFlavor = 2}},
    {"SataAllPortsBit0EnablesEveryPort",
     [](PchSettings& s) {
         // The value 1 overrides the per-port zeros. Offset 40 is port 5, at 8 bytes a port.
         s.SataAllPortsBit0 = 1;
         s.SataPortBit0[0] = 0;
         s.SataPortBit0[5] = 0;
     },
     {{SATA_PORT + 0, 1, 1}, {SATA_PORT + 40, 1, 1}}},
    {"SataPortBit0PerPortWithoutTheAllPortsBit",
     [](PchSettings& s) {
         // 2 does not count as the all-ports setting, so port 5 follows its own zero and port 0
         // its built-in one.
         s.SataAllPortsBit0 = 2;
         s.SataPortBit0[5] = 0;
     },
     {{SATA_PORT + 0, 1, 1}, {SATA_PORT + 40, 1, 0}}},
    {"UsbPortsEnabledOnlyByOne",
     [](PchSettings& s) {
         // The values 2 and 0xFF must read as off: the enable is compared with 1, not tested for
         // non-zero. Ports 2 and 0 are left alone as a contrast.
         s.Usb2PortEnable[3] = 0;
         s.Usb2PortEnable[4] = 2;
         s.Usb3PortEnable[9] = 0;
         s.Usb3PortEnable[1] = 0xFF;
     },
     {{USB2_PORT + 16 * 2, 1, 1},
      {USB2_PORT + 16 * 3, 1, 0},
      {USB2_PORT + 16 * 4, 1, 0},
      {USB3_PORT + 16 * 0, 1, 1},
      {USB3_PORT + 16 * 1, 1, 0},
      {USB3_PORT + 16 * 9, 1, 0}}},
    {"RemapEntriesFromTheSettingsInRemappedMode",
     [](PchSettings& s) {
         // Bit 0 comes from one setting and bits 1-5 from the other, independently: 1 | 0x1F << 1
         // is 0x3F, 3 << 1 is 0x06, and entry 2 has bit 0 alone.
         s.SataControllerBit0 = 1;
         s.SataMode = 1;
         s.SataRemapBit0[0] = 1;
         s.SataRemapBits1To5[0] = 0x1F;
         s.SataRemapBits1To5[1] = 3;
         s.SataRemapBit0[2] = 1;
     },
     {{SATA_REMAP, 0x3F, 0x3F}, {SATA_REMAP + 12, 0x3F, 0x06}, {SATA_REMAP + 24, 0x3F, 0x01}}},
    {"RemapEntriesDisabledInAnotherMode",
     [](PchSettings& s) {
         // The entry settings match the row above, so the cleared entry is due to the mode.
         s.SataControllerBit0 = 1;
         s.SataMode = 0;
         s.SataRemapBit0[0] = 1;
         s.SataRemapBits1To5[0] = 0x1F;
     },
     {{SATA_REMAP, 0x3F, 0x00}}},
    {"RemapEntriesDisabledWithTheControllerOff",
     [](PchSettings& s) {
         s.SataControllerBit0 = 0;
         s.SataMode = 1;
         s.SataRemapBit0[1] = 1;
     },
     {{SATA_REMAP + 12, 0x01, 0x00}}},
    {"LaneParamListOverridden",
     [](PchSettings& s) {
         // Each 4-byte entry takes A as its low byte and B as its high byte. For k = 1 that is
         // 0x22 and 8, so 0x0822; for k = 4 it is 0x55 and 5, so 0x0555.
         s.LaneParamListOverride = 1;
         for (uint8_t k = 0; k < 5; ++k) {
             s.LaneParamListA[k] = static_cast<uint8_t>(0x11 * (k + 1));
             s.LaneParamListB[k] = static_cast<uint8_t>(9 - k);
         }
     },
     {{LANE_PARAM_LIST, 0xFFFF, 0x0911},
      {LANE_PARAM_LIST + 4, 0xFFFF, 0x0822},
      {LANE_PARAM_LIST + 16, 0xFFFF, 0x0555}}},
    {"LaneParamListKeptWithoutTheOverride",
     [](PchSettings& s) {
         // The 0x77 values would show up in the first or last entry if the lists were copied
         // without the override.
         s.LaneParamListA[0] = 0x77;
         s.LaneParamListB[4] = 0x77;
     },
     {{LANE_PARAM_LIST, 0xFFFF, 0x0206}, {LANE_PARAM_LIST + 16, 0xFFFF, 0x020A}}},
    {"MaskBitsForEachNonZeroByte",
     [](PchSettings& s) {
         // The index in the array is the bit number. Indexes 0 and 8 give 0x101 and indexes 5 and
         // 31 give 0x80000020, whatever the non-zero value is.
         s.PchAB0Mask[0] = 1;
         s.PchAB0Mask[8] = 0x80;
         s.PchAB4Mask[5] = 2;
         s.PchAB4Mask[31] = 1;
     },
     {{0xAB0, 0xFFFFFFFF, 0x101}, {0xAB4, 0xFFFFFFFF, 0x80000020}}},
    {"Aa8Bit17ClearsAacBits0To3",
     [](PchSettings& s) {
         // The 0xAAC settings ask for bits 0-2, and bit 17 of 0xAA8 has to win over them.
         s.PchAA8Bit17 = 1;
         s.PchAACBits0To1 = 3;
         s.PchAACBit2 = 1;
     },
     {{0xAA8, 1u << 17, 1u << 17}, {0xAAC, 0xF, 0}}},
    {"AacFromItsSettingsWithoutAa8Bit17",
     [](PchSettings& s) {
         s.PchAACBits0To1 = 1;
         s.PchAACBit3 = 1;
     },
     {{0xAAC, 0xF, 0x9}}},
    {"B4cExtraAddsBits3And4", [](PchSettings& s) { s.PchB4CExtra = 1; }, {{0xB4C, 0xFF, 0x1F}}},
    {"SharedOptionWithC",
     [](PchSettings& s) {
         s.SharedOptionA = 1;
         s.SharedOptionC = 1;
     },
     {{0xB64, 1, 1}, {0xB68, 7, 7}, {0xB6C, 7, 3}}},
    {"SharedOptionWithD",
     [](PchSettings& s) {
         // SharedOptionA is 2 here, so the shared option is not tied to the value 1. D takes the
         // place of C as the partner.
         s.SharedOptionA = 2;
         s.SharedOptionD = 1;
     },
     {{0xB64, 1, 1}, {0xB68, 7, 7}}},
    {"SharedOptionAAloneIsOff", [](PchSettings& s) { s.SharedOptionA = 1; }, {{0xB64, 1, 0}}},
    {"SharedOptionCWithoutAIsOff", [](PchSettings& s) { s.SharedOptionC = 1; }, {{0xB64, 1, 0}}},
    {"BbcFlagOfAnyNonZeroValue", [](PchSettings& s) { s.PchBBCFlag = 0x80; }, {{0xBBC, 0xFF, 1}}},
    {"D14Bits19To21WithModeOneAndBit2",
     [](PchSettings& s) {
         // 5 << 19 is 0x00280000 and the mode and bit 2 give 0x5. Bit 3 is set too in this
         // combination, which makes 0x0028000D; the next two rows lack it.
         s.PchD14Bits0To1 = 1;
         s.PchD14Bit2 = 1;
         s.PchD14Bits19To21 = 5;
     },
     {{0xD14, 0x0038000F, 0x0028000D}}},
    {"D14Bits19To21NotWithAnotherMode",
     [](PchSettings& s) {
         s.PchD14Bits0To1 = 2;
         s.PchD14Bit2 = 1;
         s.PchD14Bits19To21 = 5;
     },
     {{0xD14, 0x0038000F, 0x00000006}}},
    {"D14Bits19To21NotWithoutBit2",
     [](PchSettings& s) {
         s.PchD14Bits0To1 = 1;
         s.PchD14Bit2 = 0;
         s.PchD14Bits19To21 = 5;
     },
     {{0xD14, 0x0038000F, 0x00000001}}},
    {"D14Bits22To24ClearedWithoutTheSelect",
     [](PchSettings& s) { s.PchD14Select = 0; },
     {{0xD14, 0x01C00000, 0}}},
    {"D14Bits22To24AreTwoForAnySelect",
     [](PchSettings& s) { s.PchD14Select = 7; },
     {{0xD14, 0x01C00000, 0x00800000}}},
    {"UsbA74EnabledOnlyByOne", [](PchSettings& s) { s.UsbA74Enable = 1; }, {{0xA74, 1, 1}}},
    {"UsbA74DisabledByAnotherValue", [](PchSettings& s) { s.UsbA74Enable = 2; }, {{0xA74, 1, 0}}},
    {"CompactSeriesPinSixKeptWithoutSerialIo5",
     [](PchSettings& s) { s.PinAssignment[6] = 1; },
     {{0xD1C, 1u << 6, 1u << 6}},
     {},
     COMPACT_SERIES_PCH},
    {"CompactSeriesPinSixTakenBySerialIo5",
     [](PchSettings& s) {
         // Pin 6 and serial-I/O controller 5 compete on this series. With the controller in use,
         // bit 6 of 0xD1C is taken back despite the pin's setting.
         s.PinAssignment[6] = 1;
         s.SerialIoSetting[5] = 1;
     },
     {{0xD1C, 1u << 6, 0}},
     {},
     COMPACT_SERIES_PCH},
    {"SecondTraceRegionFromTheTable",
     [](PchSettings& s) { s.TraceRegion1Size = 7; },
     {{0xD08, ~0u, 0x40000000}}},
    {"SecondTraceRegionPastTheTableUnchanged",
     [](PchSettings& s) { s.TraceRegion1Size = 8; },
     {{0xD08, ~0u, 0}}},
};

class PchSettingRule : public testing::TestWithParam<RuleCase> {};

// ValuesIn copies the table while the program starts, so the table has to be defined above this
// line.
INSTANTIATE_TEST_SUITE_P(Cases, PchSettingRule, testing::ValuesIn(RULE_CASES),
                         [](const auto& info) { return info.param.name; });

TEST_P(PchSettingRule, GivesTheRecordsBits) {
    const RuleCase& c = GetParam();
    PoweredBoard powered(OnPch(c.pch, WithBoard(c.board)));
    // The update reads a variable, so the service must be there before UpdatePchPolicyFrom runs.
    powered.session->modules().InstallVariablePpi();
    // A copy, so that one case's changes do not reach the next.
    PchSettings settings = PlatformConfigDefaults.Pch;
    c.set(settings);
    PchPolicy* policy = nullptr;
    // Stops here on failure, as the pointer would still be null for the update.
    ASSERT_EQ(CreatePchPolicy(&policy), STATUS_SUCCESS);
    (void)UpdatePchPolicyFrom(&settings, policy); // the status reports the external tuning
    // Bits outside the mask are not checked, so a row says nothing about side effects elsewhere in
    // the word.
    for (const Expectation& e : c.expected) {
        EXPECT_EQ(At<uint32_t>(policy, e.offset) & e.mask, e.value)
            << std::hex << "at 0x" << e.offset << " mask 0x" << e.mask;
    }
}

} // namespace
