// The main sequence on a PCH whose DMI was locked before the module ran, so that the module
// placed none of its bases, and where nothing earlier placed them either: the default board
// (0x42, FRU absent) maps its GPIO groups to GPE and the power management is cleaned up without
// a single access relative to an unassigned base.
#include "PoweredBoard.h"
#include "core/HobHelpers.h"
#include "devices/BoardModels.h"
#include "identification/PlatformInfo.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

namespace {

using vboard::AccessKind;
using vboard::TraceRecord;

struct UnassignedCase {
    const char* name;
    bool acpiBaseUnassigned;
};

const UnassignedCase UNASSIGNED_CASES[] = {
    {"Pwrm", false},
    {"PwrmAndAcpi", true},
};

// PWRM registers relative to base 0 would land below 64 KiB; ACPI registers relative to base 0
// would be the DMA controller's ports.
bool RelativeToBaseZero(const TraceRecord& access) {
    return (access.kind == AccessKind::Mem && access.address < 0x10000) ||
           (access.kind == AccessKind::Io && access.address < 0x10);
}

TEST(UnassignedBases, MainSequenceMakesNoAccessRelativeToThem) {
    for (const UnassignedCase& c : UNASSIGNED_CASES) {
        SCOPED_TRACE(c.name);
        vboard::Scenario scenario = vboard::DefaultScenario(); // a series-1 PCH
        scenario.pch.dmiLocked = true;
        scenario.fru.present = false;
        PoweredBoard powered(scenario);
        EXPECT_EQ(powered.session->CallEntryPoint(), STATUS_SUCCESS);
        vboard::Pmc& pmc = powered.board.models().pmc();
        // Whatever the board placed at power-on, the registers now hold no base.
        pmc.Set(0x48, 32, 0);
        if (c.acpiBaseUnassigned) {
            pmc.Set(0x40, 16, 0x0001);
        }
        const uint64_t start = powered.AccessCount();
        powered.session->InstallVariablePpi();

        for (const TraceRecord& access : powered.AccessesFrom(start)) {
            EXPECT_FALSE(RelativeToBaseZero(access)) << std::hex << access.address;
        }
        const HobHeader* hob = GetFirstGuidHob(&PLATFORM_INFO_HOB_GUID);
        ASSERT_NE(hob, nullptr);
        const auto* record =
            reinterpret_cast<const PlatformInfo*>(reinterpret_cast<const HobGuidType*>(hob) + 1);
        EXPECT_EQ(record->BoardId, 0x42);
        EXPECT_EQ(powered.board.models().gpio().community(0xAC)->Get(0x10, 32), 0x00043600u)
            << "the communities are still mapped to GPE";
    }
}

} // namespace
