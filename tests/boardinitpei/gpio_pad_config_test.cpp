// How a board table row's PadConfig word becomes DW0 and DW1 masks and values: the worked
// example, every PadConfig value the board tables use against its meaning, and zero fields.
#include "gpio/GpioPadConfig.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace {

constexpr int UNTOUCHED = -1;

// Each target's value, or UNTOUCHED when the row leaves it alone.
struct PadMeaning {
    uint32_t padConfig;
    int padMode, hostOwnership, direction, inversion, outputState, routing, gpeEnable, trigger,
        resetConfig, termination, dw1Bit25;
};

// DW0 or DW1 bits [shift, shift + width).
int Target(uint32_t mask, uint32_t value, unsigned shift, unsigned width) {
    const uint32_t field = ((1u << width) - 1) << shift;
    if ((mask & field) == 0) {
        return UNTOUCHED;
    }
    EXPECT_EQ(mask & field, field) << "a field is programmed whole or not at all";
    return static_cast<int>((value & field) >> shift);
}

// Host ownership and GPE enable are a mask bit and a value bit of PadConfig.
int PerGroupBit(uint32_t padConfig, uint32_t maskBit, uint32_t valueBit) {
    if ((padConfig & (maskBit | valueBit)) == 0) {
        return UNTOUCHED;
    }
    return (padConfig & valueBit) != 0 ? 1 : 0;
}

PadMeaning Decode(uint32_t padConfig) {
    const GpioPadUpdate u = DecodePadConfig(padConfig, 0);
    return {padConfig,
            Target(u.Dw0Mask, u.Dw0Value, 10, 3),
            PerGroupBit(padConfig, PAD_CONFIG_HOST_OWNERSHIP_MASK, PAD_CONFIG_HOST_OWNERSHIP_VALUE),
            Target(u.Dw0Mask, u.Dw0Value, 8, 2),
            Target(u.Dw0Mask, u.Dw0Value, 23, 1),
            Target(u.Dw0Mask, u.Dw0Value, 0, 1),
            Target(u.Dw0Mask, u.Dw0Value, 17, 4),
            PerGroupBit(padConfig, PAD_CONFIG_GPE_ENABLE_MASK, PAD_CONFIG_GPE_ENABLE_VALUE),
            Target(u.Dw0Mask, u.Dw0Value, 25, 2),
            Target(u.Dw0Mask, u.Dw0Value, 30, 2),
            Target(u.Dw1Mask, u.Dw1Value, 10, 4),
            Target(u.Dw1Mask, u.Dw1Value, 25, 1)};
}

constexpr int NA = UNTOUCHED;

// The fifteen PadConfig values of the board tables and what each programs.
const PadMeaning BOARD_TABLE_CONFIGS[] = {
    {0x02202143, 1, NA, 2, NA, NA, 0, 0, NA, 0, 0x0, NA},
    {0x026002C3, 1, NA, 1, 0, NA, NA, NA, NA, 1, 0x0, NA},
    {0x026002C7, 3, NA, 1, 0, NA, NA, NA, NA, 1, 0x0, NA},
    {0x02602143, 1, NA, 2, NA, NA, 0, 0, NA, 1, 0x0, NA},
    {0x026122D1, 0, 0, 1, 0, NA, 4, 1, NA, 1, 0x0, NA},
    {0x02A002C3, 1, NA, 1, 0, NA, NA, NA, NA, 2, 0x0, NA},
    {0x02A02143, 1, NA, 2, NA, NA, 0, 0, NA, 2, 0x0, NA},
    {0x02A022C1, 0, NA, 1, 0, NA, 0, 0, NA, 2, 0x0, NA},
    {0x02A022C3, 1, NA, 1, 0, NA, 0, 0, NA, 2, 0x0, NA},
    {0x02A022F1, 0, 1, 1, 0, NA, 0, 0, NA, 2, 0x0, NA},
    {0x12A002C3, 1, NA, 1, 0, NA, NA, NA, NA, 2, 0x4, NA},
    {0x12A02143, 1, NA, 2, NA, NA, 0, 0, NA, 2, 0x4, NA},
    {0x322002C3, 1, NA, 1, 0, NA, NA, NA, NA, 0, 0xC, NA},
    {0x326002C3, 1, NA, 1, 0, NA, NA, NA, NA, 1, 0xC, NA},
    {0x3E252143, 1, NA, 2, NA, NA, 4, 1, 0, 0, 0xF, NA},
};

class BoardTableConfig : public testing::TestWithParam<PadMeaning> {};

INSTANTIATE_TEST_SUITE_P(Values, BoardTableConfig, testing::ValuesIn(BOARD_TABLE_CONFIGS),
                         [](const auto& info) {
                             std::ostringstream name;
                             name << "x" << std::hex << std::uppercase << std::setw(8)
                                  << std::setfill('0') << info.param.padConfig;
                             return name.str();
                         });

TEST_P(BoardTableConfig, ProgramsWhatItsFieldsSay) {
    const PadMeaning& want = GetParam();
    const PadMeaning got = Decode(want.padConfig);
    EXPECT_EQ(got.padMode, want.padMode) << "pad mode";
    EXPECT_EQ(got.hostOwnership, want.hostOwnership) << "host ownership";
    EXPECT_EQ(got.direction, want.direction) << "DW0 9:8";
    EXPECT_EQ(got.inversion, want.inversion) << "DW0 23";
    EXPECT_EQ(got.outputState, want.outputState) << "DW0 0";
    EXPECT_EQ(got.routing, want.routing) << "DW0 20:17";
    EXPECT_EQ(got.gpeEnable, want.gpeEnable) << "GPE enable";
    EXPECT_EQ(got.trigger, want.trigger) << "DW0 26:25";
    EXPECT_EQ(got.resetConfig, want.resetConfig) << "DW0 31:30";
    EXPECT_EQ(got.termination, want.termination) << "DW1 13:10";
    EXPECT_EQ(got.dw1Bit25, want.dw1Bit25) << "DW1 25";
}

TEST(DecodePadConfig, WorkedExampleMasksAndValues) {
    const GpioPadUpdate u = DecodePadConfig(0x02A022F1, 0);
    // Pad mode, DW0 9:8, 23, 20:17 and 31:30; DW0 0, 26:25 and 28 are left alone.
    EXPECT_EQ(u.Dw0Mask, 0xC09E1F00u);
    EXPECT_EQ(u.Dw0Value, 0x80000100u);
    EXPECT_EQ(u.Dw1Mask, 0x00003C00u);
    EXPECT_EQ(u.Dw1Value, 0u);
}

TEST(DecodePadConfig, ZeroFieldsTouchNothing) {
    const GpioPadUpdate none = DecodePadConfig(0, 0);
    EXPECT_EQ(none.Dw0Mask | none.Dw0Value | none.Dw1Mask | none.Dw1Value, 0u);
    // Bit 24 and PadConfigExt bits 0, 1, 2 and 5..31 are no register fields.
    const GpioPadUpdate unused = DecodePadConfig(1u << 24, 0xFFFFFFE7);
    EXPECT_EQ(unused.Dw0Mask | unused.Dw1Mask, 0u);
}

TEST(DecodePadConfig, FieldValueOneProgramsZeroAndTheExtendedWordReachesDw0Bit28) {
    struct Case {
        uint32_t padConfig, padConfigExt, dw0Mask, dw0Value, dw1Mask, dw1Value;
    };
    const Case cases[] = {
        {0x00000800, 0, 0x00000001, 0x00000000, 0, 0}, // output state field 1: low
        {0x00001800, 0, 0x00000001, 0x00000001, 0, 0}, // field 3: high
        {0x00000400, 0, 0x00800000, 0x00800000, 0, 0}, // input inversion field 2
        {0x00100000, 0, 0x06000000, 0x04000000, 0, 0}, // trigger field 4: 2
        {0xC0000000, 0, 0, 0, 0x02000000, 0x02000000}, // DW1 bit 25 field 3
        {0x40000000, 0, 0, 0, 0x02000000, 0},          // field 1
        {0, 0x00000018, 0x10000000, 0x10000000, 0, 0}, // PadConfigExt 4:3 = 3
        {0, 0x00000008, 0x10000000, 0x00000000, 0, 0}, // PadConfigExt 4:3 = 1
        {0x0000000E, 0, 0x00001C00, 0x00001C00, 0, 0}, // pad mode field 14: 7
    };
    for (const Case& c : cases) {
        const GpioPadUpdate u = DecodePadConfig(c.padConfig, c.padConfigExt);
        EXPECT_EQ(u.Dw0Mask, c.dw0Mask) << std::hex << c.padConfig << " " << c.padConfigExt;
        EXPECT_EQ(u.Dw0Value, c.dw0Value) << std::hex << c.padConfig << " " << c.padConfigExt;
        EXPECT_EQ(u.Dw1Mask, c.dw1Mask) << std::hex << c.padConfig;
        EXPECT_EQ(u.Dw1Value, c.dw1Value) << std::hex << c.padConfig;
    }
}

} // namespace
