// Whole boots through the board GPIO step: every row of the table the strap picks, the GPE group
// mapping by BoardId, the expanders of the boards that have them, where the step falls in the
// main sequence, and faults the boot must survive.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "gpio/BoardGpioTables.h"
#include "gpio/GpioPadConfig.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using vboard::GpioPadObservation;
using vboard::Scenario;

// Boots the board model with a chosen scenario on the backend named by the test parameter, then
// judges the GPIO step by the record and access trace the boot leaves behind. A test edits a
// default scenario, or takes one from OnBoard to fix the BoardId, hands it to BootScenario, and
// passes the result to ExpectBootCompleted before looking at pads, GPE maps or I2C transfers. The
// fault tests follow the same path, driven by a table whose rows break the scenario and then check
// what the boot still achieved. No state is shared between boots: every case builds its own
// scenario and record.
class GpioBoot : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, GpioBoot, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

// A PlatformInfoHob already in the HOB list: the first one wins, so the GPIO step sees this
// board whatever the FRU EEPROM says.
Scenario OnBoard(uint16_t boardId) {
    // The BoardId goes into the HOB data low byte first, at offsets 2 and 3: OnBoard(0x41) stores
    // 0x41, 0x00, and OnBoard(10) stores 0x0A, 0x00. The other bytes are the same for every board.
    Scenario scenario = vboard::DefaultScenario();
    scenario.hobs.push_back(
        {PLATFORM_INFO_HOB_GUID,
         {0x01, 0x01, static_cast<uint8_t>(boardId), static_cast<uint8_t>(boardId >> 8), 0x00, 0x00,
          0x00, 0x01, 0x01, 0x00}});
    return scenario;
}

// Linear search by pad id. The pointer leads into the boot's own record, so it must not outlive
// `boot`; it is null when the record holds no such pad, which callers assert on before reading a
// pad that may be absent.
const GpioPadObservation* Pad(const ScenarioBoot& boot, uint32_t padId) {
    for (const GpioPadObservation& pad : boot.record.gpio.pads) {
        if (pad.state.padId == padId) {
            return &pad;
        }
    }
    return nullptr;
}

// The common check for a boot that ran to its end: success from the main sequence, no defects, no
// platform reset. A failed ASSERT in here leaves this helper but not the calling test, which goes
// on to its own checks.
void ExpectBootCompleted(const ScenarioBoot& boot) {
    EXPECT_EQ(boot.record.mainSequenceStatus, STATUS_SUCCESS);
    EXPECT_TRUE(boot.record.defects.empty());
    EXPECT_FALSE(boot.record.reset.has_value());
    // Searched from the back, so this is the last PPI in the record that the module itself
    // installed; entries from the board are skipped. Finding the reset PPI there shows that the
    // sequence got as far as that installation. The match is on Data1 alone.
    const auto lastByModule =
        std::find_if(boot.record.ppis.rbegin(), boot.record.ppis.rend(),
                     [](const vboard::PpiRecord& ppi) { return ppi.installedByModule; });
    ASSERT_NE(lastByModule, boot.record.ppis.rend());
    EXPECT_EQ(lastByModule->guid.Data1, RESET_PPI_GUID.Data1);
}

// A strap value and the table the step must choose for it.
struct StrapCase {
    uint8_t strap;
    const GpioBoardTable* table;
};

TEST_P(GpioBoot, EveryRowOfTheTableTheStrapPicksEndsAsItsFieldsSay) {
    // Bit 6 or bit 7 alone (0x40, 0x80) still picks the Strap0 table, just as 0x00 does, while bit
    // 0 or bit 5 (0x01, 0x20) picks StrapN.
    const StrapCase cases[] = {{0x00, &BoardGpioTableStrap0},
                               {0x40, &BoardGpioTableStrap0},
                               {0x80, &BoardGpioTableStrap0},
                               {0x01, &BoardGpioTableStrapN},
                               {0x20, &BoardGpioTableStrapN}};
    for (const StrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "strap " << int{c.strap});
        Scenario scenario = vboard::DefaultScenario();
        scenario.boardController.strap = c.strap;
        const ScenarioBoot boot = BootScenario(GetParam(), scenario);
        ExpectBootCompleted(boot);
        // Collects the pad ids of the chosen table, so that the loop after the rows can also prove
        // that no other pad was programmed.
        std::set<uint32_t> named;
        for (const GpioPadEntry& row : c.table->Rows) {
            named.insert(row.PadId);
            const GpioPadObservation* pad = Pad(boot, row.PadId);
            ASSERT_NE(pad, nullptr) << std::hex << row.PadId;
            // The expected registers are the power-on words with the row's fields laid over them:
            // bits outside the mask must survive. With a power-on value of 1100, mask 0110 and
            // value 0010, the pad must end as 1000 | 0010 = 1010.
            const GpioPadUpdate update = DecodePadConfig(row.PadConfig, row.PadConfigExt);
            EXPECT_TRUE(pad->programmed) << std::hex << row.PadId;
            EXPECT_EQ(pad->state.dw0,
                      (vboard::GPIO_DW0_POWER_ON & ~update.Dw0Mask) | update.Dw0Value)
                << std::hex << row.PadId;
            EXPECT_EQ(pad->state.dw1,
                      (vboard::GPIO_DW1_POWER_ON & ~update.Dw1Mask) | update.Dw1Value)
                << std::hex << row.PadId;
            EXPECT_EQ(pad->state.hostSoftwareOwned,
                      (row.PadConfig & PAD_CONFIG_HOST_OWNERSHIP_VALUE) != 0)
                << std::hex << row.PadId;
            EXPECT_EQ(pad->state.gpeEnabled, (row.PadConfig & PAD_CONFIG_GPE_ENABLE_VALUE) != 0)
                << std::hex << row.PadId;
            EXPECT_FALSE(pad->state.configLocked || pad->state.txLocked);
        }
        // Holds in both directions: a pad in the table must be programmed, and a pad outside it
        // must not be.
        for (const GpioPadObservation& pad : boot.record.gpio.pads) {
            EXPECT_EQ(pad.programmed, named.contains(pad.state.padId))
                << std::hex << pad.state.padId;
        }
        // The loop above relies on the `programmed` flag; this looks at the register itself, which
        // must still hold its power-on value whichever table was picked.
        const GpioPadObservation* untouched = Pad(boot, 0x0100000E);
        ASSERT_NE(untouched, nullptr);
        EXPECT_EQ(untouched->state.dw0, vboard::GPIO_DW0_POWER_ON);
    }
}

struct GpeMapCase {
    uint16_t boardId;
    bool mapped;
};

TEST_P(GpioBoot, GpeGroupsAreMappedOnlyForBoards41To46) {
    // 0x41 and 0x46 are the ends of the mapped range, and 0x40 and 0x47 the ids just outside it.
    const GpeMapCase cases[] = {{0x41, true},  {0x42, true},  {0x46, true},  {0x40, false},
                                {0x47, false}, {0x54, false}, {0x56, false}, {0x58, false}};
    for (const GpeMapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "BoardId " << std::hex << c.boardId);
        const ScenarioBoot boot = BootScenario(GetParam(), OnBoard(c.boardId));
        ExpectBootCompleted(boot);
        // The same three digits appear in both places: 0x436 in the PWRM register, and shifted
        // left by eight bits, 0x43600, in each community's register. Unmapped boards leave both at
        // zero.
        EXPECT_EQ(boot.record.gpio.pwrmGpeMap, c.mapped ? 0x436u : 0u);
        // Checked before the loop, which would pass without testing anything if the list were
        // empty.
        ASSERT_EQ(boot.record.gpio.communities.size(), 4u);
        for (const vboard::GpeMapObservation& community : boot.record.gpio.communities) {
            EXPECT_EQ(community.value, c.mapped ? 0x00043600u : 0u);
        }
    }
}

TEST_P(GpioBoot, DefaultBoardFromAnUnknownNameIsMappedAndTheGpioStepRunsInItsPlace) {
    Scenario scenario = vboard::DefaultScenario();
    // With no platform HOB added, the board has to come from the FRU product name. A name that
    // matches nothing must still end on a board with the GPE mapping.
    scenario.fru.product = "not a board we know";
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    ExpectBootCompleted(boot);
    EXPECT_EQ(boot.record.gpio.pwrmGpeMap, 0x436u);
    // The pads, the event status, the GPE mapping, then the power-management clean-up.
    const auto found = FindInOrder(boot.trace, {MemWrite(32, 0xFDAF0458), MemWrite(32, 0xFDAD0160),
                                                MemWrite(32, 0xFDAF0100, 0xFFFFFFFF),
                                                MemWrite(32, 0xFDAD0140, 0xFFFFFFFF),
                                                MemWrite(32, 0xFE000120), MemWrite(32, 0xFDAF0010),
                                                MemWrite(32, 0xFDAC0010), IoWrite(16, 0x1802, 0)});
    // Each step is reported separately, so a failure shows which access was missing or out of
    // place.
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].has_value()) << "step " << i;
    }
    EXPECT_TRUE(boot.record.gpio.i2c.empty());
}

TEST_P(GpioBoot, BoardTenProgramsBothExpandersAfterTheGpeStep) {
    const ScenarioBoot boot = BootScenario(GetParam(), OnBoard(10));
    ExpectBootCompleted(boot);
    // Each transfer is a command byte followed by three data bytes, low byte first: 0x8C, 0xE0,
    // 0x8C, 0x08 leaves 0x088CE0 in the first expander's configuration. 0x84 sets the output word
    // and 0x88 the polarity. The comparison is by position, so the order of the writes is part of
    // the expectation.
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> expected = {
        {0x22, {0x84, 0xFF, 0xFF, 0xFF}}, {0x22, {0x88, 0x00, 0x00, 0x00}},
        {0x22, {0x8C, 0xE0, 0x8C, 0x08}}, {0x23, {0x84, 0xFF, 0x0F, 0x00}},
        {0x23, {0x88, 0x00, 0x00, 0x00}}, {0x23, {0x8C, 0x00, 0xF0, 0xFF}}};
    const auto& transfers = boot.record.gpio.i2c;
    ASSERT_EQ(transfers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(transfers[i].address, expected[i].first) << i;
        EXPECT_EQ(transfers[i].bytes, expected[i].second) << i;
        EXPECT_TRUE(transfers[i].acknowledged && transfers[i].stopped) << i;
    }
    ASSERT_EQ(boot.record.gpio.expanders.size(), 2u);
    const vboard::ExpanderObservation& first = boot.record.gpio.expanders[0];
    const vboard::ExpanderObservation& second = boot.record.gpio.expanders[1];
    EXPECT_EQ(std::tie(first.address, first.output, first.polarity, first.configuration),
              std::make_tuple(uint8_t{0x22}, 0xFFFFFFu, 0u, 0x088CE0u));
    EXPECT_EQ(std::tie(second.address, second.output, second.polarity, second.configuration),
              std::make_tuple(uint8_t{0x23}, 0x000FFFu, 0u, 0xFFF000u));
    // BoardId 10 lies outside 0x41 to 0x46, so programming expanders and mapping GPE groups are
    // independent of each other.
    EXPECT_EQ(boot.record.gpio.pwrmGpeMap, 0u) << "board 10 has no GPE mapping";
    const auto found =
        FindInOrder(boot.trace, {MemWrite(32, 0xFDAD0140, 0xFFFFFFFF), MemRead(32, 0xE00CA000),
                                 MemWrite(32, 0xFE028010), IoWrite(16, 0x1802, 0)});
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].has_value()) << "step " << i;
    }
}

TEST_P(GpioBoot, CommonPinTableBoardProgramsItsWords) {
    const ScenarioBoot boot = BootScenario(GetParam(), OnBoard(27));
    ExpectBootCompleted(boot);
    // Samples one word from each expander: the output of the first and the configuration of the
    // second. Both differ from board 10's, so a mix-up of the two boards' pin tables would show.
    ASSERT_EQ(boot.record.gpio.expanders.size(), 2u);
    EXPECT_EQ(boot.record.gpio.expanders[0].output, 0xDFBEF7u);
    EXPECT_EQ(boot.record.gpio.expanders[1].configuration, 0xFFFF00u);
}

// One row per fault. `apply` edits the scenario in place and may replace it entirely; `check` runs
// after ExpectBootCompleted and covers what is particular to the fault. `name` becomes part of the
// test's name, so it must be made of letters, digits and underscores.
struct FaultCase {
    const char* name;
    std::function<void(Scenario&)> apply;
    std::function<void(const ScenarioBoot&)> check;
};

const FaultCase FAULTS[] = {
    {"CompactPch", [](Scenario& s) { s.lpcDeviceId = 0x9D43; },
     [](const ScenarioBoot& boot) {
         // With this LPC device id the step leaves the pads and the community GPE maps alone, yet
         // the boot still completes.
         for (const GpioPadObservation& pad : boot.record.gpio.pads) {
             EXPECT_FALSE(pad.programmed) << std::hex << pad.state.padId;
         }
         for (const vboard::GpeMapObservation& community : boot.record.gpio.communities) {
             EXPECT_EQ(community.value, 0u);
         }
     }},
    {"PadsTheHostDoesNotOwn",
     [](Scenario& s) {
         s.gpio.ownership = {{0x0101000F, 1}, {0x01040004, 2}};
     },
     [](const ScenarioBoot& boot) {
         const GpioPadObservation* pad = Pad(boot, 0x0101000F);
         ASSERT_NE(pad, nullptr);
         EXPECT_EQ(pad->state.ownership, 1);
         // Ownership by another agent does not keep the step from programming the pad.
         EXPECT_TRUE(pad->programmed);
         EXPECT_EQ(Pad(boot, 0x01040004)->state.ownership, 2);
     }},
    {"HiddenP2sb", [](Scenario& s) { s.gpio.p2sbHidden = true; },
     [](const ScenarioBoot& boot) {
         EXPECT_TRUE(boot.record.gpio.p2sbHidden);
         EXPECT_TRUE(boot.record.gpio.sidebandMessages.empty()) << "the tables lock nothing";
         EXPECT_TRUE(Pad(boot, 0x0100000B)->programmed);
     }},
    {"StuckSidebandInterface", [](Scenario& s) { s.gpio.sidebandBusy = true; },
     [](const ScenarioBoot& boot) {
         // The busy interface costs nothing here, since the step sends no sideband message; the
         // pads are programmed all the same.
         EXPECT_TRUE(boot.record.gpio.sidebandMessages.empty());
         EXPECT_TRUE(Pad(boot, 0x0100000B)->programmed);
     }},
    {"AbsentI2cController",
     [](Scenario& s) {
         // The default board makes no I2C transfers, so the fault needs board 10 to be reached.
         // The assignment replaces the whole scenario and therefore has to come before the fault
         // is set.
         s = OnBoard(10);
         s.i2c.present = false;
     },
     [](const ScenarioBoot& boot) {
         EXPECT_FALSE(boot.record.gpio.i2cBase.has_value());
         EXPECT_TRUE(boot.record.gpio.i2c.empty());
         // Six reads for board 10's six expander writes: each write looks for the controller again
         // and gives up, with no transfer recorded.
         EXPECT_EQ(CountMatching(boot.trace, MemRead(32, 0xFE028000)), 6u);
         EXPECT_EQ(boot.record.gpio.expanders[0].configuration, 0xFFFFFFu);
     }},
    {"I2cControllerNeverReportsDisabled",
     [](Scenario& s) {
         s = OnBoard(10);
         s.i2c.disableStuck = true;
     },
     [](const ScenarioBoot& boot) {
         // Running out of the disable wait is not fatal: all six transfers still go out, and the
         // expanders end with the same configuration as on a healthy board.
         ASSERT_EQ(boot.record.gpio.i2c.size(), 6u);
         for (const vboard::I2cTransaction& transfer : boot.record.gpio.i2c) {
             EXPECT_TRUE(transfer.acknowledged && transfer.stopped);
         }
         ASSERT_EQ(boot.record.gpio.expanders.size(), 2u);
         EXPECT_EQ(boot.record.gpio.expanders[0].configuration, 0x088CE0u);
         EXPECT_EQ(boot.record.gpio.expanders[1].configuration, 0xFFF000u);
         // Each of the six writes waits out the disable bound: a thousand reads, about 10 ms.
         ASSERT_EQ(boot.record.waits.size(), 6u);
         for (const vboard::WaitRecord& wait : boot.record.waits) {
             EXPECT_EQ(wait.function, "Disable");
             EXPECT_EQ(wait.attempts, 1000u);
             EXPECT_EQ(wait.outcome, vboard::WaitOutcome::RanOut);
             // A thousand attempts in at least 10,000,000 ns is at least 10 us for each. The upper
             // limit leaves room for the cost of the reads themselves.
             EXPECT_GE(wait.virtualNs, 10'000'000u);
             EXPECT_LT(wait.virtualNs, 20'000'000u);
         }
     }},
    {"ExpanderThatDoesNotAcknowledge",
     [](Scenario& s) {
         s = OnBoard(10);
         // Leaves 0x23 off the bus. All six writes are still attempted, the last of them, index 5,
         // going to 0x23 unacknowledged, while 0x22 is fully configured.
         s.i2c.expanders = {0x22};
     },
     [](const ScenarioBoot& boot) {
         ASSERT_EQ(boot.record.gpio.i2c.size(), 6u);
         EXPECT_FALSE(boot.record.gpio.i2c[5].acknowledged);
         ASSERT_EQ(boot.record.gpio.expanders.size(), 1u);
         EXPECT_EQ(boot.record.gpio.expanders[0].configuration, 0x088CE0u);
     }},
};

// Takes a backend and an index into FAULTS. The range ends at the array's size, so a new row there
// becomes a test on every backend without further changes.
class GpioFault : public testing::TestWithParam<std::tuple<std::string, size_t>> {};

INSTANTIATE_TEST_SUITE_P(Backends, GpioFault,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::Range<size_t>(0, std::size(FAULTS))),
                         [](const auto& info) {
                             // Gives names such as image_HiddenP2sb.
                             return std::get<0>(info.param) + "_" +
                                    FAULTS[std::get<1>(info.param)].name;
                         });

TEST_P(GpioFault, DoesNotStopTheBoot) {
    const FaultCase& fault = FAULTS[std::get<1>(GetParam())];
    Scenario scenario = vboard::DefaultScenario();
    // Must precede the boot, and works on a fresh default scenario so that no fault carries over
    // into another case.
    fault.apply(scenario);
    const ScenarioBoot boot = BootScenario(std::get<0>(GetParam()), scenario);
    ExpectBootCompleted(boot);
    fault.check(boot);
}

} // namespace
