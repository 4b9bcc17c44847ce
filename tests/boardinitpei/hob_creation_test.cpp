// The HOB builders when no HOB can be had: a CreateHob that the foundation refuses, and GUID HOB
// data too long for the 16-bit HOB length, whose sum with the header would wrap to a short HOB
// that the caller then writes past.
#include "PoweredBoard.h"
#include "core/HobHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr Guid NAME = {0x0C0FFEE0, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr uint8_t DATA[16] = {0xA5};

struct BuilderCase {
    const char* what;
    std::function<void*()> build;
};

const BuilderCase BUILDERS[] = {
    {"CreateGuidHob", [] { return CreateGuidHob(&NAME, sizeof(DATA)); }},
    {"BuildGuidDataHob", [] { return BuildGuidDataHob(&NAME, DATA, sizeof(DATA)); }},
    {"BuildResourceDescriptorHob", [] { return BuildResourceDescriptorHob(0xFE000000, 0x1000); }},
    {"BuildMemoryAllocationHob", [] { return BuildMemoryAllocationHob(0xFE000000, 0x1000); }},
};

vboard::Scenario FailingCreateHob() {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.faults.failCreateHob = 1;
    return scenario;
}

TEST(HobBuilders, AnswerNullAndWriteNothingWhenTheFoundationRefusesTheHob) {
    for (const BuilderCase& builder : BUILDERS) {
        PoweredBoard powered(FailingCreateHob());
        const uint32_t end = powered.session->foundation().hobs().End();
        EXPECT_EQ(builder.build(), nullptr) << builder.what;
        EXPECT_EQ(powered.session->foundation().hobs().End(), end) << builder.what;
        // The next creation is granted: the builder made one call and gave up.
        EXPECT_NE(builder.build(), nullptr) << builder.what;
        EXPECT_GT(powered.session->foundation().hobs().End(), end) << builder.what;
    }
}

TEST(CreateGuidHob, RefusesDataLongerThanAHobLengthCanCarry) {
    const uint32_t lengths[] = {
        GUID_HOB_MAX_DATA + 1,
        0x10000 - sizeof(HobGuidType) + 8, // with the header: 0x10008, which 16 bits make 8
        0xFFFFFFFF,                        // with the header: 23 in 32 bits
    };
    for (const uint32_t length : lengths) {
        PoweredBoard powered;
        const uint32_t end = powered.session->foundation().hobs().End();
        EXPECT_EQ(CreateGuidHob(&NAME, length), nullptr) << length;
        EXPECT_EQ(BuildGuidDataHob(&NAME, DATA, length), nullptr) << length;
        EXPECT_EQ(powered.session->foundation().hobs().End(), end) << length;
    }
}

} // namespace
