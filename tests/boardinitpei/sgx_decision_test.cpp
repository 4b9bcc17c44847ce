// The SGX decision and the PRMRR size rounding, called directly on a powered board whose
// processor MSRs and set-up variables come from the case.
#include "PoweredBoard.h"
#include "core/VariableRead.h"
#include "pi/Guids.h"
#include "policy/CpuPolicy.h"
#include "policy/SgxDecision.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr uint32_t MB = 0x100000;
constexpr uint64_t LOCKED = 1;
// Bit 0 is the lock and bit 18 the SGX enable, so this is 0x40001.
constexpr uint64_t LOCKED_SGX_ON = 1 | 1u << 18;
constexpr uint64_t UNLOCKED_SGX_ON = 1u << 18;
constexpr uint64_t PRMRR_SUPPORTED = 1u << 12;
// Bit n: 2^n MB.
constexpr uint64_t SIZES_32_64_128 = 0xE0;
// Bits 5 and 6, hence 32 MB and 64 MB.
constexpr uint64_t SIZES_32_64 = 0x60;
constexpr uint64_t SIZE_128 = 0x80;
constexpr uint64_t SIZES_1_128 = 0x81;

// Variable data as the module reads it, low byte first: 4 MB is 0x400000 and becomes {0, 0, 0x40,
// 0}.
std::vector<uint8_t> Le32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// The mode is the byte at offset 1 of a 5-byte variable. The cases take 0 as off, 2 as software
// controlled and other values as on.
std::vector<uint8_t> SgxSetup(uint8_t mode) {
    return {0, mode, 0, 0, 0};
}

// One decision: the set-up variables and MSR values going in, then the policy fields and the
// number of reset requests expected out.
struct SgxCase {
    const char* what;
    // An empty optional leaves the variable out of the scenario altogether, which is not the same
    // as a variable with no data.
    std::optional<std::vector<uint8_t>> softwareGuardTech;
    std::optional<uint32_t> sgxSwPrmrr;
    std::optional<uint32_t> epcSw;
    uint64_t featureControl;
    uint64_t mtrrCapabilities;
    uint64_t validSizes;
    bool sgxEnabled;
    uint32_t prmrrSize;
    // Calls that reach the reset request PPI. One decision can make two, because the EPC step and
    // the final check ask independently.
    uint32_t resetRequests;
};

// Later tests pick entries 0 and 15 by position, so new cases belong at the end. In software mode
// the EPC size is rounded up first: 100 MB with sizes 32, 64 and 128 gives 128 MB, which beats a
// 64 MB request. Without the 128 MB size nothing holds 100 MB, so the 64 MB request decides, and
// with no request either SGX goes off.
const SgxCase SGX_CASES[] = {
    {"on: the default 128 MB",
     SgxSetup(1),
     {},
     {},
     0,
     PRMRR_SUPPORTED,
     SIZE_128,
     true,
     128 * MB,
     0},
    {"on without PRMRR support: 1 MB when supported",
     SgxSetup(1),
     {},
     {},
     0,
     0,
     SIZES_1_128,
     true,
     MB,
     0},
    {"on without PRMRR support: 0 when 1 MB is not",
     SgxSetup(1),
     {},
     {},
     0,
     0,
     SIZE_128,
     true,
     0,
     0},
    {"any mode but 0 and 2 is on",
     SgxSetup(0xFF),
     4 * MB,
     {},
     0,
     PRMRR_SUPPORTED,
     SIZE_128,
     true,
     128 * MB,
     0},
    {"off", SgxSetup(0), 64 * MB, 64 * MB, 0, PRMRR_SUPPORTED, SIZES_32_64_128, false, 0, 0},
    {"off, 1 MB supported: the minimum stays",
     SgxSetup(0),
     {},
     {},
     0,
     PRMRR_SUPPORTED,
     SIZES_1_128,
     false,
     MB,
     0},
    {"software: EPC 100 MB rounds up to 128 MB above the request", SgxSetup(2), 64 * MB, 100 * MB,
     0, PRMRR_SUPPORTED, SIZES_32_64_128, true, 128 * MB, 0},
    {"software: the larger request wins over the EPC size", SgxSetup(2), 128 * MB, 32 * MB, 0,
     PRMRR_SUPPORTED, SIZES_32_64_128, true, 128 * MB, 0},
    {"software: no size fits EPC, the request decides", SgxSetup(2), 64 * MB, 100 * MB, 0,
     PRMRR_SUPPORTED, SIZES_32_64, true, 64 * MB, 0},
    {"software: no size fits EPC and no request",
     SgxSetup(2),
     {},
     100 * MB,
     0,
     PRMRR_SUPPORTED,
     SIZES_32_64,
     false,
     0,
     0},
    {"software: EPCSW missing, the request decides",
     SgxSetup(2),
     32 * MB,
     {},
     0,
     PRMRR_SUPPORTED,
     SIZES_32_64_128,
     true,
     32 * MB,
     0},
    {"software: EPCSW missing and no request",
     SgxSetup(2),
     {},
     {},
     0,
     PRMRR_SUPPORTED,
     SIZES_32_64_128,
     false,
     0,
     0},
    {"no variables: off", {}, {}, {}, 0, PRMRR_SUPPORTED, SIZES_32_64_128, false, 0, 0},
    {"a set-up variable longer than 5 bytes counts as off",
     std::vector<uint8_t>{0, 1, 0, 0, 0, 0},
     {},
     {},
     0,
     PRMRR_SUPPORTED,
     SIZE_128,
     false,
     0,
     0},
    {"a 1-byte set-up variable has no mode byte: off",
     std::vector<uint8_t>{1},
     {},
     {},
     0,
     PRMRR_SUPPORTED,
     SIZE_128,
     false,
     0,
     0},
    // Feature control already locked: the decision stands, a contradiction asks for a reset.
    {"locked with SGX off in hardware, mode on",
     SgxSetup(1),
     {},
     {},
     LOCKED,
     PRMRR_SUPPORTED,
     SIZE_128,
     true,
     128 * MB,
     1},
    {"locked with SGX on in hardware, mode off",
     SgxSetup(0),
     {},
     {},
     LOCKED_SGX_ON,
     PRMRR_SUPPORTED,
     SIZE_128,
     false,
     0,
     1},
    {"locked, hardware agrees with on",
     SgxSetup(1),
     {},
     {},
     LOCKED_SGX_ON,
     PRMRR_SUPPORTED,
     SIZE_128,
     true,
     128 * MB,
     0},
    {"locked, hardware agrees with off",
     SgxSetup(0),
     {},
     {},
     LOCKED,
     PRMRR_SUPPORTED,
     SIZE_128,
     false,
     0,
     0},
    {"unlocked: hardware state does not matter",
     SgxSetup(0),
     {},
     {},
     UNLOCKED_SGX_ON,
     PRMRR_SUPPORTED,
     SIZE_128,
     false,
     0,
     0},
    {"software, locked off: EPC and the final check each ask",
     SgxSetup(2),
     {},
     64 * MB,
     LOCKED,
     PRMRR_SUPPORTED,
     SIZES_32_64_128,
     true,
     64 * MB,
     2},
    {"software, locked on: a request raised to EPC asks once", SgxSetup(2), 32 * MB, 64 * MB,
     LOCKED_SGX_ON, PRMRR_SUPPORTED, SIZES_32_64_128, true, 64 * MB, 1},
    {"software, locked on: a request above EPC asks nothing", SgxSetup(2), 128 * MB, 64 * MB,
     LOCKED_SGX_ON, PRMRR_SUPPORTED, SIZES_32_64_128, true, 128 * MB, 0},
    {"software, locked on, EPCSW unreadable and no request: off asks once",
     SgxSetup(2),
     {},
     {},
     LOCKED_SGX_ON,
     PRMRR_SUPPORTED,
     SIZES_32_64_128,
     false,
     0,
     1},
};

// Turns a case into a board: variables are added to those of the default scenario, and only for
// the optionals that hold a value.
vboard::Scenario SgxScenario(const SgxCase& c) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    if (c.softwareGuardTech) {
        scenario.variables.push_back(
            {u"SoftwareGuardTech", BOARD_SETUP_VARIABLE_GUID, 7, *c.softwareGuardTech});
    }
    if (c.sgxSwPrmrr) {
        scenario.variables.push_back(
            {u"SgxSwPrmrr", BOARD_SETUP_VARIABLE_GUID, 7, Le32(*c.sgxSwPrmrr)});
    }
    if (c.epcSw) {
        scenario.variables.push_back({u"EPCSW", EPC_SOFTWARE_VARIABLE_GUID, 7, Le32(*c.epcSw)});
    }
    // This assignment replaces the whole MSR map, so the decision depends on the case's three
    // values and not on what the default scenario had set.
    scenario.cpu.msrs = {{MSR_FEATURE_CONTROL, c.featureControl},
                         {MSR_MTRR_CAPABILITIES, c.mtrrCapabilities},
                         {MSR_PRMRR_VALID_CONFIG, c.validSizes}};
    return scenario;
}

// A policy that is zero apart from the default CPU options, as the starting point that DecideSgx
// modifies in place.
CpuPolicy DefaultsAfterCreate() {
    CpuPolicy policy{};
    policy.CpuOptions = CPU_OPTIONS_DEFAULTS;
    return policy;
}

TEST(DecideSgx, VariablesAgainstWhatTheProcessorSupportsAndHasLocked) {
    for (const SgxCase& c : SGX_CASES) {
        SCOPED_TRACE(c.what);
        PoweredBoard powered(SgxScenario(c));
        // Both PPIs have to be there before the decision: one supplies the variables, the other
        // records the reset requests counted below.
        powered.session->modules().InstallVariablePpi();
        powered.session->InstallResetRequestPpi();
        CpuPolicy policy = DefaultsAfterCreate();
        // A value no case expects, so a case expecting 0 passes only if DecideSgx really writes
        // the size.
        policy.PrmrrSize = 0xDEADBEEF;
        DecideSgx(LocateReadOnlyVariablePpi(), &policy);
        EXPECT_EQ(CPU_OPTIONS_SGX_ENABLED.Get(policy.CpuOptions) != 0, c.sgxEnabled);
        EXPECT_EQ(policy.PrmrrSize, c.prmrrSize);
        // With the SGX bit masked out, the remaining options must still be the defaults: the
        // decision may change that one bit only.
        EXPECT_EQ(policy.CpuOptions & ~CPU_OPTIONS_SGX_ENABLED.Mask(), CPU_OPTIONS_DEFAULTS);
        const auto& requests = powered.session->modules().resetRequest().Requests();
        // The count must match exactly, so a missing request fails as well as a surplus one. With
        // feature control locked and SGX on, raising a 32 MB request to a 64 MB EPC asks once,
        // while a 128 MB request above that EPC asks nothing.
        ASSERT_EQ(requests.size(), c.resetRequests);
        for (const auto& request : requests) {
            EXPECT_EQ(request.type, SGX_RESET_TYPE);
        }
        EXPECT_TRUE(powered.session->foundation().defects().Messages().empty());
    }
}

// Holds raw bytes rather than numbers, so a variable can have a length other than four. An empty
// vector here is a variable that exists without data.
struct SizeVariableCase {
    const char* what;
    std::vector<uint8_t> epcSw;
    std::vector<uint8_t> sgxSwPrmrr;
    bool sgxEnabled;
    uint32_t prmrrSize;
};

TEST(DecideSgx, SizeVariablesOfEverySizeGiveADefinedDecision) {
    // Short data is widened with zero high bytes: {0, 0, 0x40} reads as 0x400000, or 4 MB. Five
    // bytes are too many for the 32-bit value, so that variable counts as unreadable even though
    // its low four bytes would make a number. The single byte 0x40 is a request for 64 bytes: not
    // zero, so SGX goes on, yet the size ends at 0.
    const SizeVariableCase cases[] = {
        {"a 3-byte EPCSW is its low bytes: 4 MB rounds up to 32 MB",
         {0, 0, 0x40},
         {},
         true,
         32 * MB},
        {"a 5-byte EPCSW is unreadable: the request decides",
         {0, 0, 0, 2, 0},
         Le32(64 * MB),
         true,
         64 * MB},
        {"an empty EPCSW is 0: the request decides", {}, Le32(64 * MB), true, 64 * MB},
        {"a 5-byte SgxSwPrmrr counts as no request", {}, {0, 0, 0, 4, 0}, false, 0},
        {"a 1-byte SgxSwPrmrr is a request of that many bytes", {}, {0x40}, true, 0},
    };
    for (const SizeVariableCase& c : cases) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = vboard::DefaultScenario();
        // Assigned rather than appended, so these three are the only variables, and all of them
        // exist in each case.
        scenario.variables = {
            {u"SoftwareGuardTech", BOARD_SETUP_VARIABLE_GUID, 7, SgxSetup(2)},
            {u"EPCSW", EPC_SOFTWARE_VARIABLE_GUID, 7, c.epcSw},
            {u"SgxSwPrmrr", BOARD_SETUP_VARIABLE_GUID, 7, c.sgxSwPrmrr},
        };
        // Feature control is not set here and no reset request PPI is installed: this test looks
        // at the decision and the size, not at resets.
        scenario.cpu.msrs = {{MSR_MTRR_CAPABILITIES, PRMRR_SUPPORTED},
                             {MSR_PRMRR_VALID_CONFIG, SIZES_32_64_128}};
        PoweredBoard powered(scenario);
        powered.session->modules().InstallVariablePpi();
        CpuPolicy policy = DefaultsAfterCreate();
        DecideSgx(LocateReadOnlyVariablePpi(), &policy);
        EXPECT_EQ(CPU_OPTIONS_SGX_ENABLED.Get(policy.CpuOptions) != 0, c.sgxEnabled);
        EXPECT_EQ(policy.PrmrrSize, c.prmrrSize);
    }
}

TEST(DecideSgx, WithoutTheResetPpiAContradictionIsDecidedTheSameAndNothingIsCalled) {
    const SgxCase& locked = SGX_CASES[15];
    // Guards the index above: if the table shifts to a case that expects no reset, the test stops
    // here instead of passing without a contradiction to examine.
    ASSERT_EQ(locked.resetRequests, 1u);
    PoweredBoard powered(SgxScenario(locked));
    // The reset request PPI is deliberately not installed. The decision must still come out as in
    // the table, with SGX on and 128 MB.
    powered.session->modules().InstallVariablePpi();
    CpuPolicy policy = DefaultsAfterCreate();
    DecideSgx(LocateReadOnlyVariablePpi(), &policy);
    EXPECT_NE(CPU_OPTIONS_SGX_ENABLED.Get(policy.CpuOptions), 0u);
    EXPECT_EQ(policy.PrmrrSize, locked.prmrrSize);
    EXPECT_TRUE(powered.session->modules().resetRequest().Requests().empty());
}

TEST(DecideSgx, WithoutTheVariablePpiSgxIsOff) {
    // With readable variables this case gives SGX on and 128 MB, so an off result can only come
    // from the null PPI pointer.
    PoweredBoard powered(SgxScenario(SGX_CASES[0]));
    CpuPolicy policy = DefaultsAfterCreate();
    // Set beforehand so that the test shows the bit being cleared, not merely left alone.
    policy.CpuOptions |= CPU_OPTIONS_SGX_ENABLED.Mask();
    DecideSgx(nullptr, &policy);
    EXPECT_EQ(CPU_OPTIONS_SGX_ENABLED.Get(policy.CpuOptions), 0u);
    EXPECT_EQ(policy.PrmrrSize, 0u); // 1 MB is not among the supported sizes
}

// A request in bytes, the supported sizes as a bit mask, and the rounded size in bytes, where 0
// means that no size fits.
struct RoundCase {
    uint32_t request;
    uint64_t validSizes;
    uint32_t size;
};

// Bit n stands for 2^n MB, so 0x800 is 2048 MB, or 0x80000000, the top of the 32-bit range. Bit 12
// would be 4096 MB, or 0x100000000, whose low 32 bits are 0, so it must not be taken as a fit:
// alone it gives 0, and together with bit 7 a 128 MB request still gets 128 MB.
const RoundCase ROUND_CASES[] = {
    {0, SIZES_32_64_128, 0},
    {100 * MB, SIZES_32_64_128, 128 * MB}, // the next power of two is supported
    {64 * MB, SIZES_32_64_128, 64 * MB},   // an exact size
    {64 * MB + 1, SIZES_32_64_128, 128 * MB},
    {100 * MB, SIZES_32_64, 0},      // nothing supported is large enough
    {1, SIZES_32_64_128, 32 * MB},   // the smallest supported size above
    {16 * MB, 0xC0, 64 * MB},        // 32 MB is not supported: the next one up
    {128 * MB, 0, 0},                // no PRMRR sizes at all
    {0x80000000, 0x800, 0x80000000}, // 2 GB, the largest size that fits 32 bits
    {0x80000001, 0x800, 0},          // no 32-bit size holds it
    {0xFFFFFFFF, 0xFFF, 0},          //
    {128 * MB, 0x1000, 0},           // a 4 GB size drops out of the 32-bit sizes
    {128 * MB, 0x1000 | SIZE_128, 128 * MB},
};

TEST(RoundPrmrrSize, TheSmallestSupportedSizeThatHoldsTheRequest) {
    for (const RoundCase& c : ROUND_CASES) {
        // Each row powers a board of its own, because the supported sizes are part of the scenario
        // the board is built from.
        vboard::Scenario scenario = vboard::DefaultScenario();
        scenario.cpu.msrs = {{MSR_PRMRR_VALID_CONFIG, c.validSizes}};
        PoweredBoard powered(scenario);
        EXPECT_EQ(RoundPrmrrSize(c.request), c.size)
            << std::hex << c.request << " with sizes " << c.validSizes;
    }
}

TEST(RoundPrmrrSize, ZeroReadsNoMsr) {
    PoweredBoard powered;
    // Counted after the board is powered, so accesses made while building it do not matter. An
    // equal count afterwards shows that a zero request returns before touching the hardware.
    const uint64_t before = powered.AccessCount();
    EXPECT_EQ(RoundPrmrrSize(0), 0u);
    EXPECT_EQ(powered.AccessCount(), before);
}

TEST(RequestSgxReset, CallsThePpiWithItsOwnAddressAndType4) {
    PoweredBoard powered;
    powered.session->InstallResetRequestPpi();
    // Called twice to show that each call reaches the PPI and that nothing holds back a repeat.
    // The software case that expects two requests relies on this.
    RequestSgxReset();
    RequestSgxReset();
    const auto& requests = powered.session->modules().resetRequest().Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The literal pins the number itself, whereas the decision test compares against
    // SGX_RESET_TYPE and would follow a change of that constant.
    EXPECT_EQ(requests[0].type, 4u);
    EXPECT_TRUE(powered.session->foundation().defects().Messages().empty());
}

} // namespace
