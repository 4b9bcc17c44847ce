// The other modules' PPIs as the module reaches them: located through the foundation, called
// through their function tables.
#include "FoundationFixture.h"
#include "peers/OtherModules.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vboard {
namespace {

// Plays the module's part towards the PPIs that the board provides for PCDs, variables and reset
// requests. Each test installs the PPI it needs, locates it by GUID through the service table and
// calls its function pointers. It then compares the outputs, the calls recorded on the board side
// and the foundation's defect messages. The fixture shares one scenario, one clock and one
// OtherModules object, and the board must be powered on before that object is built.
class OtherModulesTest : public FoundationTest {
protected:
    OtherModulesTest() {
        // Chosen to tell lookups apart: one name under two vendors, a name that is the start of
        // another, and a variable without data.
        scenario.variables = {{u"BootState", GUID_A, 0x3, {1, 2, 3, 4}},
                              {u"Boot", GUID_A, 0x7, {9}},
                              {u"BootState", GUID_B, 0x7, {5}},
                              {u"Empty", GUID_A, 0x1, {}}};
        // Has to come first, because OtherModules is built on the foundation that is then in
        // place.
        PowerOn(scenario);
        modules = std::make_unique<OtherModules>(*foundation, scenario, clock);
    }

    // Asks for instance 0 and passes no descriptor pointer, as the tests need only the interface.
    const void* Locate(const Guid& guid) {
        void* ppi = nullptr;
        EXPECT_EQ(Table().LocatePpi(Services(), &guid, 0, nullptr, &ppi), STATUS_SUCCESS);
        return ppi;
    }

    Scenario scenario;
    Clock clock;
    // Declared after the scenario and the clock it is given, so it is destroyed before them.
    std::unique_ptr<OtherModules> modules;
};

TEST_F(OtherModulesTest, BothPpisAreInstalledByTheBoard) {
    ASSERT_EQ(modules->InstallPcdPpi(), STATUS_SUCCESS);
    ASSERT_EQ(modules->InstallVariablePpi(), STATUS_SUCCESS);
    const auto& installed = foundation->ppis().Installed();
    ASSERT_EQ(installed.size(), 2u);
    // These installs do not go through the module's service table, so they are marked as the
    // board's own.
    EXPECT_FALSE(installed[0].installedByModule);
    EXPECT_FALSE(installed[1].installedByModule);
    EXPECT_EQ(Addr(Locate(PCD_PPI_GUID)), modules->pcd().Interface());
    EXPECT_EQ(Addr(Locate(READ_ONLY_VARIABLE2_PPI_GUID)), modules->variables().Interface());
}

// One GetVariable call with everything it should leave behind. bufferSize is the size the caller
// claims, and sizeOut is what that same variable holds afterwards.
struct VariableCase {
    const char* name;
    std::u16string variable;
    const Guid* vendor;
    uint32_t bufferSize;
    StatusCode status;
    uint32_t sizeOut;
    std::vector<uint8_t> data; // the buffer afterwards (it starts as 0xEE bytes)
    uint32_t attributes;       // 0xCCCCCCCC: left alone
};
// GoogleTest finds this overload by its name and prints the case name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const VariableCase& c, std::ostream* os) {
    *os << c.name;
}

class GetVariableTest : public OtherModulesTest,
                        public ::testing::WithParamInterface<VariableCase> {};

TEST_P(GetVariableTest, AnswersFromTheScenarioVariables) {
    ASSERT_EQ(modules->InstallVariablePpi(), STATUS_SUCCESS);
    const auto* ppi =
        static_cast<const ReadOnlyVariable2Ppi*>(Locate(READ_ONLY_VARIABLE2_PPI_GUID));
    const VariableCase& c = GetParam();
    // Always 8 bytes, whatever size the case claims, so that a write past the claimed size stays
    // inside the vector and is seen.
    std::vector<uint8_t> buffer(8, 0xEE);
    uint32_t size = c.bufferSize;
    uint32_t attributes = 0xCCCCCCCC;

    EXPECT_EQ(
        ppi->GetVariable(ppi, c.variable.c_str(), c.vendor, &attributes, &size, buffer.data()),
        c.status);

    EXPECT_EQ(size, c.sizeOut);
    EXPECT_EQ(attributes, c.attributes);
    std::vector<uint8_t> expected = c.data;
    // Pads with the fill byte. Data {1, 2, 3, 4} must leave 1 2 3 4 EE EE EE EE, and a failing
    // case must leave all eight bytes as EE.
    expected.resize(8, 0xEE);
    EXPECT_EQ(buffer, expected);
}

constexpr uint32_t LEFT = 0xCCCCCCCC;

// Size and attributes come back on success and also when the buffer is too small: with 3 bytes for
// BootState the size becomes 4, the attributes 0x3, and no data is copied. When nothing is found,
// both keep the caller's values. Names must match as a whole, so Boot does not find BootState and
// BootStat finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Variables, GetVariableTest,
    ::testing::Values(
        VariableCase{"Found", u"BootState", &GUID_A, 8, STATUS_SUCCESS, 4, {1, 2, 3, 4}, 0x3},
        VariableCase{"ExactSize", u"BootState", &GUID_A, 4, STATUS_SUCCESS, 4, {1, 2, 3, 4}, 0x3},
        VariableCase{"TooSmall", u"BootState", &GUID_A, 3, STATUS_BUFFER_TOO_SMALL, 4, {}, 0x3},
        VariableCase{"ZeroSize", u"BootState", &GUID_A, 0, STATUS_BUFFER_TOO_SMALL, 4, {}, 0x3},
        VariableCase{"OtherVendor", u"BootState", &GUID_B, 8, STATUS_SUCCESS, 1, {5}, 0x7},
        VariableCase{"NameIsNotAPrefix", u"Boot", &GUID_A, 8, STATUS_SUCCESS, 1, {9}, 0x7},
        VariableCase{"EmptyData", u"Empty", &GUID_A, 8, STATUS_SUCCESS, 0, {}, 0x1},
        VariableCase{"AbsentName", u"BootStat", &GUID_A, 8, STATUS_NOT_FOUND, 8, {}, LEFT},
        VariableCase{"AbsentVendor", u"Boot", &GUID_B, 8, STATUS_NOT_FOUND, 8, {}, LEFT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OtherModulesTest, GetVariableTakesANullAttributesPointerAndRejectsMissingArguments) {
    ASSERT_EQ(modules->InstallVariablePpi(), STATUS_SUCCESS);
    const auto* ppi =
        static_cast<const ReadOnlyVariable2Ppi*>(Locate(READ_ONLY_VARIABLE2_PPI_GUID));
    uint8_t data[4] = {};
    uint32_t size = sizeof data;
    EXPECT_EQ(ppi->GetVariable(ppi, u"BootState", &GUID_A, nullptr, &size, data), STATUS_SUCCESS);
    // The last of the four bytes, so the copy was complete.
    EXPECT_EQ(data[3], 4);
    // From here each GetVariable call lacks one required argument and the rest stay valid, so the
    // rejection can come only from that one. The attributes pointer is null throughout, which the
    // first call showed to be allowed.
    EXPECT_EQ(ppi->GetVariable(ppi, nullptr, &GUID_A, nullptr, &size, data),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ppi->GetVariable(ppi, u"BootState", nullptr, nullptr, &size, data),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ppi->GetVariable(ppi, u"BootState", &GUID_A, nullptr, nullptr, data),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ppi->GetVariable(ppi, u"BootState", &GUID_A, nullptr, &size, nullptr),
              STATUS_INVALID_PARAMETER);
    uint32_t nameSize = 0;
    // Unsupported, yet not reported as a defect: the message list is still empty afterwards.
    EXPECT_EQ(ppi->NextVariableName(ppi, &nameSize, nullptr, nullptr), STATUS_UNSUPPORTED);
    EXPECT_TRUE(foundation->defects().Messages().empty());
}

TEST_F(OtherModulesTest, PcdSet16RecordsTokenAndValueAndNothingElseIsExpected) {
    ASSERT_EQ(modules->InstallPcdPpi(), STATUS_SUCCESS);
    const auto* pcd = static_cast<const PcdPpi*>(Locate(PCD_PPI_GUID));
    EXPECT_EQ(pcd->Set16(6, 0x1234), STATUS_SUCCESS);
    EXPECT_EQ(pcd->Set16(7, 0xFFFF), STATUS_SUCCESS);
    // Held by reference, so the size check at the end of the test also covers the calls made
    // through the other entries.
    const auto& calls = modules->pcd().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].token, 6u);
    EXPECT_EQ(calls[0].value, 0x1234u);
    EXPECT_EQ(calls[1].token, 7u);
    EXPECT_EQ(calls[1].value, 0xFFFFu);
    EXPECT_TRUE(foundation->defects().Messages().empty());

    using AnyEntry = uint32_t (*)(uint32_t, uint32_t);
    // Views the PPI as an array of 32-bit function addresses, which works only where pointers are
    // 32 bits wide.
    const auto* entries = reinterpret_cast<const uint32_t*>(pcd);
    // Samples the first entry, the last one and two between them. Index 16 is passed over.
    for (const uint32_t index : {0u, 15u, 17u, PCD_PPI_ENTRY_COUNT - 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(reinterpret_cast<AnyEntry>(entries[index])(6, 1), STATUS_UNSUPPORTED);
    }
    // One defect for each of the four calls, and none of them is added to the Set16 record.
    EXPECT_EQ(foundation->defects().Messages().size(), 4u);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(OtherModulesTest, ResetRequestRecordsEachTypeAndTimeAndReturns) {
    ASSERT_EQ(modules->InstallResetRequestPpi(), STATUS_SUCCESS);
    const auto* reset = static_cast<const ResetRequestPpi*>(Locate(RESET_REQUEST_PPI_GUID));
    EXPECT_EQ(Addr(reset), modules->resetRequest().Interface());
    // The modules use this same clock, so moving it here sets the time of the next request. Times
    // add up: 1500, then 1500 + 250 = 1750.
    clock.Advance(1500);
    reset->RequestReset(reset, 4);
    clock.Advance(250);
    reset->RequestReset(reset, 2);
    const auto& requests = modules->resetRequest().Requests();
    // Getting here with two entries shows that RequestReset returns to its caller, and can be
    // called again.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].type, 4u);
    EXPECT_EQ(requests[0].timeNs, 1500u);
    EXPECT_EQ(requests[1].type, 2u);
    EXPECT_EQ(requests[1].timeNs, 1750u);
    EXPECT_TRUE(foundation->defects().Messages().empty());

    reset->RequestReset(nullptr, 4); // not the PPI's own address
    EXPECT_EQ(foundation->defects().Messages().size(), 1u);
    // The wrong address is reported as a defect, but the request is still recorded.
    EXPECT_EQ(requests.size(), 3u);
}

} // namespace
} // namespace vboard
