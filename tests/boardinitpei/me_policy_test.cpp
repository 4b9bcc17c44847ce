// UpdateMePolicy on a powered board: the two variables' gate, flag and timer bytes, and the
// constant HOB it leaves.
#include "PoweredBoard.h"
#include "foundation/DefectLog.h"
#include "pi/Guids.h"
#include "policy/MePolicy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace {

// A variable of `size` bytes, zero but for the bytes named.
std::vector<uint8_t> Bytes(size_t size, std::map<size_t, uint8_t> set) {
    std::vector<uint8_t> bytes(size, 0);
    for (const auto& [index, value] : set) {
        // `at` throws on an index past the end, so a mistyped case fails instead of writing
        // outside the buffer.
        bytes.at(index) = value;
    }
    return bytes;
}

// 42 bytes is the longest MeOptions accepted: the table shows 43 counting as missing and 10 being
// read as if zeros followed.
std::vector<uint8_t> Options(std::map<size_t, uint8_t> set) {
    return Bytes(42, std::move(set));
}
// 26 bytes is likewise the longest extension accepted; 27 gives STATUS_BUFFER_TOO_SMALL.
std::vector<uint8_t> Extension(std::map<size_t, uint8_t> set) {
    return Bytes(26, std::move(set));
}

// The two variables as stored, an empty optional leaving that variable out of the scenario, with
// the flags, timers and status expected from them.
struct MeCase {
    const char* what;
    std::optional<std::vector<uint8_t>> options;
    std::optional<std::vector<uint8_t>> extension;
    uint8_t flags;
    uint16_t timeout0;
    uint16_t timeout1;
    // Follows the extension variable alone: success when it is read, not found when it is absent,
    // even if MeOptions was read or was too long.
    StatusCode status;
};

// With neither variable the flags are 0x15, bits 0, 2 and 4; the extension's bits 3 and 5 add
// 0x28, giving 0x3D. Open gates replace bits 0, 1, 2 and 4 from bytes 6, 11, 10 and 2, so bytes 6
// and 11 alone give 0x03. Selectors 0, 1, 3 and 4 stand for 300, 600, 1200 and 1500. A gate byte
// opens on any non-zero value, which is why 2 opens both gates in the case where a flag byte of 2
// sets nothing. Another test picks the fourth entry by index, so the order matters.
const MeCase ME_CASES[] = {
    {"neither variable", {}, {}, 0x15, 0, 0, STATUS_NOT_FOUND},
    {"no MeOptions: the extension's bytes 8 and 10 add bits 3 and 5",
     {},
     Extension({{8, 1}, {10, 1}}),
     0x3D,
     0,
     0,
     STATUS_SUCCESS},
    {"gate byte 0 closed: bits 0, 1, 2, 4 and 5 clear, timers 0",
     Options({{0, 0}, {9, 1}, {2, 1}, {6, 1}, {10, 1}, {11, 1}, {12, 4}, {13, 3}}),
     Extension({{8, 1}, {10, 1}}), 0x08, 0, 0, STATUS_SUCCESS},
    {"gate byte 9 closed",
     Options({{0, 1}, {9, 0}, {2, 1}, {6, 1}, {10, 1}, {11, 1}}),
     {},
     0x00,
     0,
     0,
     STATUS_NOT_FOUND},
    {"gates open: each flag from its byte, timers by selector",
     Options({{0, 1}, {9, 1}, {6, 1}, {11, 1}, {12, 4}, {13, 0}}),
     {},
     0x03,
     1500,
     300,
     STATUS_NOT_FOUND},
    {"gates open: bytes 2 and 10 give bits 4 and 2, the extension bits 3 and 5",
     Options({{0, 1}, {9, 1}, {2, 1}, {10, 1}, {12, 1}, {13, 3}}), Extension({{8, 1}, {10, 1}}),
     0x3C, 600, 1200, STATUS_SUCCESS},
    {"a selector past the table gives 0",
     Options({{0, 1}, {9, 1}, {12, 5}, {13, 0xFF}}),
     {},
     0x00,
     0,
     0,
     STATUS_NOT_FOUND},
    {"only bit 0 of a flag byte counts", Options({{0, 2}, {9, 2}, {6, 0xFE}, {11, 3}, {2, 0x80}}),
     Extension({{8, 2}, {10, 0xFE}}), 0x02, 300, 300, STATUS_SUCCESS},
    {"MeOptions longer than 42 bytes counts as missing",
     Bytes(43, {{0, 1}, {9, 1}}),
     {},
     0x15,
     0,
     0,
     STATUS_NOT_FOUND},
    {"a short MeOptions reads as zeros past its end",
     Bytes(10, {{0, 1}, {9, 1}, {6, 1}}),
     {},
     0x01,
     300,
     300,
     STATUS_NOT_FOUND},
    {"an extension longer than 26 bytes counts as missing",
     {},
     Bytes(27, {{8, 1}, {10, 1}}),
     0x15,
     0,
     0,
     STATUS_BUFFER_TOO_SMALL},
};

// Only the variables a case names are added to the default scenario, so an absent one is really
// not found rather than found empty.
vboard::Scenario MeScenario(const MeCase& c) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    if (c.options) {
        scenario.variables.push_back({u"MeOptions", BOARD_SETUP_VARIABLE_GUID, 7, *c.options});
    }
    if (c.extension) {
        scenario.variables.push_back(
            {u"MeBiosExtensionSetup", ME_BIOS_EXTENSION_SETUP_VARIABLE_GUID, 7, *c.extension});
    }
    return scenario;
}

// The policy as the installing sequence hands it over; the timers hold a mark so that a branch
// that leaves them alone shows.
MePolicy InstalledHeader(uint16_t timerMark) {
    return MePolicy{ME_POLICY_REVISION, ME_FLAGS_INITIAL, 0, timerMark, timerMark};
}

// Returns the matching HOBs in list order, so a test can count how many calls have left one. The
// decode defects are collected but not examined here.
std::vector<vboard::HobRecord> MeHobs(vboard::BootSession& session) {
    vboard::DefectLog defects;
    std::vector<vboard::HobRecord> found;
    for (const auto& hob : session.foundation().hobs().Decode(defects)) {
        // Not every HOB carries a GUID, so the optional is tested before it is dereferenced.
        if (hob.guid && std::memcmp(&*hob.guid, &ME_CONSTANT_HOB_GUID, sizeof(Guid)) == 0) {
            found.push_back(hob);
        }
    }
    return found;
}

TEST(UpdateMePolicy, GatesFlagsAndTimersFromTheTwoVariables) {
    for (const MeCase& c : ME_CASES) {
        SCOPED_TRACE(c.what);
        PoweredBoard powered(MeScenario(c));
        // The update reads both variables through this PPI; without it the call returns success
        // and changes nothing, and the table would not be exercised.
        powered.session->modules().InstallVariablePpi();
        // The timers start at 0, so this test cannot tell a timer set to 0 from one left alone;
        // the next test uses a mark for that.
        MePolicy policy = InstalledHeader(0);
        EXPECT_EQ(UpdateMePolicy(&policy), c.status);
        EXPECT_EQ(policy.Revision, 2);
        EXPECT_EQ(policy.MeFlags, c.flags);
        EXPECT_EQ(policy.Reserved2, 0);
        EXPECT_EQ(policy.MeTimeout0, c.timeout0);
        EXPECT_EQ(policy.MeTimeout1, c.timeout1);
    }
}

// Entry 3 is the case with gate byte 0 open and gate byte 9 closed. The mark 0x5A5A must survive
// the call, which shows that this branch does not write the timers at all.
TEST(UpdateMePolicy, AClosedGateLeavesTheTimersAsTheyWere) {
    PoweredBoard powered(MeScenario(ME_CASES[3]));
    powered.session->modules().InstallVariablePpi();
    MePolicy policy = InstalledHeader(0x5A5A);
    (void)UpdateMePolicy(&policy);
    EXPECT_EQ(policy.MeTimeout0, 0x5A5A);
    EXPECT_EQ(policy.MeTimeout1, 0x5A5A);
}

// No check is made for an earlier HOB: a second call appends another one, so the count goes from 1
// to 2.
TEST(UpdateMePolicy, BuildsTheConstantHobOncePerCall) {
    PoweredBoard powered;
    powered.session->modules().InstallVariablePpi();
    MePolicy policy = InstalledHeader(0);
    (void)UpdateMePolicy(&policy);
    const auto hobs = MeHobs(*powered.session);
    ASSERT_EQ(hobs.size(), 1u);
    // Three little-endian 32-bit words: 0x45, 0x31 and 0x32. Only the first 12 bytes are compared,
    // since HOB lengths are rounded up to 8 bytes and padding may follow the data.
    const std::vector<uint8_t> expected = {0x45, 0, 0, 0, 0x31, 0, 0, 0, 0x32, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(hobs[0].data.begin(), hobs[0].data.begin() + 12), expected);
    (void)UpdateMePolicy(&policy);
    EXPECT_EQ(MeHobs(*powered.session).size(), 2u);
}

// A missing PPI is reported as success, so the status alone does not tell a caller that the policy
// was updated. The check for no HOB shows that the call gives up before building it.
TEST(UpdateMePolicy, WithoutTheVariablePpiNothingChangesAndNoHobIsBuilt) {
    PoweredBoard powered;
    MePolicy policy = InstalledHeader(0x1234);
    EXPECT_EQ(UpdateMePolicy(&policy), STATUS_SUCCESS);
    EXPECT_EQ(policy.MeFlags, ME_FLAGS_INITIAL);
    EXPECT_EQ(policy.MeTimeout0, 0x1234);
    EXPECT_TRUE(MeHobs(*powered.session).empty());
}

} // namespace
