// Whole boots of the host build on the virtual board, seen from the board's side: the order in
// which the board drives the module, what it records, and how a boot ends.
#include "Board.h"
#include "BootSession.h"
#include "bus/BootAbort.h"
#include "guest/HostGuest.h"
#include "pi/Guids.h"
#include "pi/PiServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vboard {
namespace {

// Compares two GUIDs byte by byte, which is sound because their fields of 4, 2, 2 and 8 bytes fill
// the 16 bytes without padding. The tests use it to pick PPIs, HOBs and notifications out of what
// a boot recorded. Those records come either from a complete Board::Boot or from a session that
// the test steps through itself: power on, entry point, variable PPI, permanent memory.
bool Same(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

constexpr Guid SCENARIO_HOB_GUID = {0x0BADF00D, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// The board and guest end with this call, so just the returned record is left. Tests that need the
// trace, the clock or a live session build their own board.
BootRecord BootOnHost(const Scenario& scenario) {
    Board board(scenario);
    auto guest = MakeHostGuest();
    return board.Boot(*guest);
}

TEST(BoardBoot, DrivesTheModuleThroughEntryMainSequenceAndPermanentMemory) {
    Board board(DefaultScenario());
    auto guest = MakeHostGuest();
    const BootRecord record = board.Boot(*guest);

    EXPECT_EQ(record.scenario, "default");
    EXPECT_EQ(record.backend, "host");
    EXPECT_TRUE(record.entryStatus.has_value());
    EXPECT_TRUE(record.mainSequenceStatus.has_value());
    EXPECT_FALSE(record.reset.has_value());
    for (const auto& defect : record.defects) {
        ADD_FAILURE() << defect;
    }
    // Four PPIs from the board at the front and one at the back make the minimum of five; the
    // fixed indexes and the range begin() + 4 to end() - 1 below depend on it. With exactly five
    // that range is empty and the reset PPI counts as missing.
    ASSERT_GE(record.ppis.size(), 5u);
    EXPECT_TRUE(Same(record.ppis.front().guid, PCD_PPI_GUID));
    EXPECT_FALSE(record.ppis.front().installedByModule);
    EXPECT_TRUE(Same(record.ppis[1].guid, RESET_REQUEST_PPI_GUID));
    EXPECT_FALSE(record.ppis[1].installedByModule);
    EXPECT_TRUE(Same(record.ppis[2].guid, CACHE_PPI_GUID));
    EXPECT_FALSE(record.ppis[2].installedByModule);
    EXPECT_TRUE(Same(record.ppis[3].guid, READ_ONLY_VARIABLE2_PPI_GUID));
    EXPECT_FALSE(record.ppis[3].installedByModule);
    EXPECT_TRUE(Same(record.ppis.back().guid, PERMANENT_MEMORY_INSTALLED_PPI_GUID));
    EXPECT_FALSE(record.ppis.back().installedByModule);
    // The module's own PPIs appear while its main sequence runs, between the two.
    const bool moduleInstalledReset =
        std::any_of(record.ppis.begin() + 4, record.ppis.end() - 1, [](const PpiRecord& ppi) {
            return ppi.installedByModule && Same(ppi.guid, RESET_PPI_GUID);
        });
    EXPECT_TRUE(moduleInstalledReset);

    ASSERT_FALSE(record.hobs.empty());
    EXPECT_EQ(record.hobs.front().type, HOB_TYPE_HANDOFF);
    // The record's totals are checked against the board's own trace and clock, so nothing may be
    // accessed or timed after they are taken.
    EXPECT_EQ(record.accesses, board.trace().Count());
    EXPECT_GT(record.accesses, 0u);
    EXPECT_EQ(record.virtualTimeNs, board.clock().Now());
    EXPECT_NE(record.poolBase, 0u);
}

TEST(BoardBoot, ThePcdPpiIsThereOnlyWhenTheScenarioHasIt) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        Scenario scenario;
        scenario.pcdPpi = present;
        const BootRecord record = BootOnHost(scenario);
        const bool installed =
            std::any_of(record.ppis.begin(), record.ppis.end(),
                        [](const PpiRecord& ppi) { return Same(ppi.guid, PCD_PPI_GUID); });
        EXPECT_EQ(installed, present);
        // The main sequence must run in both rounds: a missing PCD PPI does not stop it.
        EXPECT_TRUE(record.mainSequenceStatus.has_value());
    }
}

TEST(BoardBoot, TheResetRequestPpiIsThereOnlyWhenTheScenarioHasIt) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        Scenario scenario;
        scenario.resetRequestPpi = present;
        const BootRecord record = BootOnHost(scenario);
        const bool installed =
            std::any_of(record.ppis.begin(), record.ppis.end(), [](const PpiRecord& ppi) {
                return Same(ppi.guid, RESET_REQUEST_PPI_GUID);
            });
        EXPECT_EQ(installed, present);
        // Holds in both rounds, so the presence of the PPI alone does not cause a reset request.
        EXPECT_TRUE(record.resetsRequested.empty());
    }
}

TEST(BoardBoot, ScenarioHobsAreInTheListBeforeTheModuleRuns) {
    Scenario scenario;
    scenario.hobs = {{SCENARIO_HOB_GUID, {0xDE, 0xAD}}};
    const BootRecord record = BootOnHost(scenario);
    ASSERT_GE(record.hobs.size(), 2u);
    // Index 0 is the handoff HOB, so the scenario's first entry comes at index 1.
    ASSERT_TRUE(record.hobs[1].guid.has_value());
    EXPECT_TRUE(Same(*record.hobs[1].guid, SCENARIO_HOB_GUID));
    EXPECT_EQ(record.hobs[1].data[0], 0xDE);
    EXPECT_EQ(record.hobs[1].data[1], 0xAD);
}

TEST(BoardBoot, TheBootModeRecordedIsTheFoundationsWhenTheBootEnds) {
    Scenario scenario;
    scenario.bootMode = BOOT_ON_S3_RESUME;
    Board board(scenario);
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);
    BootMode mode = 0;
    // The services pointer leads to a pointer to the table, hence the double dereference in the
    // calls, which also pass the pointer itself as first argument.
    const auto services = reinterpret_cast<PeiServices*>(session->ServicesPointer());
    ASSERT_EQ((*services)->GetBootMode(services, &mode), STATUS_SUCCESS);
    EXPECT_EQ(mode, BOOT_ON_S3_RESUME);
    ASSERT_EQ((*services)->SetBootMode(services, BOOT_ON_S5_RESUME), STATUS_SUCCESS);
    // The scenario started in S3 resume and the service call changed it to S5 resume; the record
    // must show the later mode, not the scenario's.
    EXPECT_EQ(session->Record().bootMode, BOOT_ON_S5_RESUME);
}

// The main sequence's status is that of the module's notification on variable access.
TEST(BoardSession, TheMainSequenceStatusIsItsNotificationsStatus) {
    Board board(DefaultScenario());
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);
    // The entry point has to run before the variable PPI is installed, because without it no
    // callback is waiting and InstallVariablePpi returns no status.
    const StatusCode entry = session->CallEntryPoint();
    EXPECT_EQ(session->Record().entryStatus, entry);
    const auto status = session->InstallVariablePpi();
    ASSERT_TRUE(status.has_value());
    const auto& fired = session->foundation().ppis().Notifications();
    const auto main = std::find_if(fired.begin(), fired.end(), [](const NotificationRecord& n) {
        return Same(n.guid, READ_ONLY_VARIABLE2_PPI_GUID);
    });
    // Stops the test before the end iterator could be dereferenced below.
    ASSERT_NE(main, fired.end());
    // One side is an optional, so this fails for an empty one as well as for a different status.
    EXPECT_EQ(main->status, status);
    EXPECT_EQ(session->Record().mainSequenceStatus, status);
    EXPECT_EQ(guest->ModuleFunctionAt(main->callback), "ReadOnlyVariableReadyCallback");
}

TEST(BoardSession, WithoutTheEntryPointNothingWaitsForVariableAccess) {
    Board board(DefaultScenario());
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);
    EXPECT_FALSE(session->InstallVariablePpi().has_value());
    EXPECT_FALSE(session->Record().entryStatus.has_value());
    // Permanent memory can still be installed when the module has registered nothing; the list of
    // fired notifications stays empty.
    EXPECT_EQ(session->InstallPermanentMemory(), STATUS_SUCCESS);
    EXPECT_TRUE(session->foundation().ppis().Notifications().empty());
}

// The module's reset PPI writes the reset-control port; the reset unwinds out of the module's
// frames to the caller, as it does out of Board::Boot.
TEST(BoardSession, AResetUnwindsOutOfTheModule) {
    Board board(DefaultScenario());
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);
    // Both steps are needed before the lookup below, as the module installs its reset PPI while
    // its main sequence runs.
    session->CallEntryPoint();
    session->InstallVariablePpi();
    uint32_t descriptor = 0;
    uint32_t ppi = 0;
    ASSERT_EQ(session->foundation().ppis().Locate(RESET_PPI_GUID, 0, descriptor, ppi),
              STATUS_SUCCESS);
    const std::array<uint32_t, 1> args{session->ServicesPointer()};
    try {
        // The first word at the PPI's address is the entry to call. It takes the services pointer
        // as its single argument and is not expected to return, since the port write throws
        // ResetRequested.
        guest->Call(guest->Read<uint32_t>(ppi), args);
        ADD_FAILURE() << "the reset returned";
    } catch (const ResetRequested& reset) {
        EXPECT_EQ(reset.port, 0xCF9);
        EXPECT_EQ(reset.value, 0x0Eu);
    }
}

TEST(BoardSession, TheHostBindingLivesAsLongAsTheSession) {
    Board board(DefaultScenario());
    auto guest = MakeHostGuest();
    auto session = board.PowerOn(*guest);
    auto other = MakeHostGuest();
    // A second guest cannot be bound while the first session is alive, even on the same board.
    EXPECT_THROW(board.PowerOn(*other), std::logic_error);
    // Destroying the session releases the binding, which lets the same guest that was just refused
    // power on.
    session.reset();
    EXPECT_NE(board.PowerOn(*other), nullptr);
}

} // namespace
} // namespace vboard
