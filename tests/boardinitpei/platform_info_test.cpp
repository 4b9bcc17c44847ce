// Finding the published PlatformInfo record in the HOB list.
#include "PoweredBoard.h"
#include "identification/PlatformInfo.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

namespace {

constexpr Guid OTHER_GUID = {0x0BADF00D, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

vboard::Scenario WithHobs(std::vector<vboard::ScenarioHob> hobs) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.hobs = std::move(hobs);
    return scenario;
}

TEST(GetPlatformInfo, NotFoundGivesNullRecord) {
    PoweredBoard powered(WithHobs({{OTHER_GUID, {1, 2, 3}}}));
    PlatformInfo* record = reinterpret_cast<PlatformInfo*>(0x1234);
    EXPECT_EQ(GetPlatformInfo(&record), STATUS_NOT_FOUND);
    EXPECT_EQ(record, nullptr);
}

TEST(GetPlatformInfo, FindsTheRecordBehindAnotherGuidHob) {
    PoweredBoard powered(WithHobs({
        {OTHER_GUID, {0xFF, 0xFF}},
        {PLATFORM_INFO_HOB_GUID, {1, 1, 0x57, 0, 0, 0, 0, 1, 2, 0}},
        {PLATFORM_INFO_HOB_GUID, {1, 1, 0x42, 0, 0, 0, 0, 1, 1, 0}},
    }));
    PlatformInfo* record = nullptr;
    EXPECT_EQ(GetPlatformInfo(&record), STATUS_SUCCESS);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->BoardId, 0x57) << "the earlier of two records wins";
    EXPECT_EQ(record->BoardSku, 2);
    // The record is the data of its GUID HOB, 24 bytes past the header.
    const auto* hob = reinterpret_cast<const HobGuidType*>(reinterpret_cast<uint8_t*>(record) - 24);
    EXPECT_EQ(hob->Header.HobType, HOB_TYPE_GUID_EXTENSION);
    EXPECT_EQ(hob->Name.Data1, PLATFORM_INFO_HOB_GUID.Data1);
}

// Another module's HOB of the name whose data cannot hold the record: its fields would be read
// from the HOB after it. The whole record behind it is found.
TEST(GetPlatformInfo, PassesOverAHobTooShortForTheRecord) {
    for (const size_t length : {0u, 1u, 8u}) {
        SCOPED_TRACE(length);
        PoweredBoard powered(WithHobs({
            {PLATFORM_INFO_HOB_GUID, std::vector<uint8_t>(length, 0x20)},
            {OTHER_GUID, {0x55, 0x55}},
            {PLATFORM_INFO_HOB_GUID, {1, 1, 0x57, 0, 0, 0, 0, 1, 2, 0}},
        }));
        PlatformInfo* record = nullptr;
        EXPECT_EQ(GetPlatformInfo(&record), STATUS_SUCCESS);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->BoardId, 0x57);
        EXPECT_EQ(record->BoardSku, 2);
    }
    PoweredBoard alone(WithHobs({{PLATFORM_INFO_HOB_GUID, {}}}));
    PlatformInfo* record = reinterpret_cast<PlatformInfo*>(0x1234);
    EXPECT_EQ(GetPlatformInfo(&record), STATUS_NOT_FOUND);
    EXPECT_EQ(record, nullptr);
}

} // namespace
