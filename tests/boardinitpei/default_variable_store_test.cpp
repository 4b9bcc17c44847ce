// The default store's variable walk and conversion on the host build: NextAuthenticatedVariable
// over hand-built headers, and ConvertDefaultVariableStore over an authenticated store HOB that
// an earlier module placed, whose Size claims more than its HOB holds, that is too short for a
// store header, that holds a variable header left blank by a torn write, or whose conversion
// finds no room for its HOB.
#include "PoweredBoard.h"
#include "bootmode/DefaultVariableStore.h"
#include "core/VariableRead.h"
#include "firmware-volume/DefaultsFile.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr Guid VENDOR = {
    0x0B5D3A61, 0x47C2, 0x4E19, {0x9A, 0x3E, 0x15, 0x7C, 0x42, 0xD8, 0x60, 0xB1}};

struct NextCase {
    const char* name;
    uint16_t startId;
    uint8_t state;
    uint32_t attributes;
    uint32_t nameSize;
    uint32_t dataSize;
    int64_t step; // bytes to the next header; -1: none
};

const NextCase NEXT_CASES[] = {
    {"NotAVariable", 0x1234, 0x3F, 7, 6, 3, -1},
    {"NameAndDataRoundedUpToFour", 0x55AA, 0x3F, 7, 6, 3, 72},
    {"DeletedStepsOverItsNameAndData", 0x55AA, 0x3C, 7, 6, 4, 72},
    {"ErasedStateHasNoNameOrData", 0x55AA, 0xFF, 7, 100, 100, 60},
    {"ErasedNameSize", 0x55AA, 0x3F, 7, 0xFFFFFFFF, 4, 60},
    {"ErasedDataSize", 0x55AA, 0x3F, 7, 4, 0xFFFFFFFF, 60},
    {"ErasedAttributes", 0x55AA, 0x3F, 0xFFFFFFFF, 4, 4, 60},
    {"PastTheAddressSpace", 0x55AA, 0x3F, 7, 0xFFFFFFF0, 0xFFFFFFF0, -1},
};

TEST(NextAuthenticatedVariable, StepsAsTheHeaderSays) {
    EXPECT_EQ(NextAuthenticatedVariable(nullptr), nullptr);
    for (const NextCase& c : NEXT_CASES) {
        SCOPED_TRACE(c.name);
        alignas(4) AuthenticatedVariableHeader header{};
        header.StartId = c.startId;
        header.State = c.state;
        header.Attributes = c.attributes;
        header.NameSize = c.nameSize;
        header.DataSize = c.dataSize;
        const auto* next = NextAuthenticatedVariable(&header);
        if (c.step < 0) {
            EXPECT_EQ(next, nullptr);
        } else {
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(next) -
                          reinterpret_cast<const uint8_t*>(&header),
                      c.step);
        }
    }
}

void Append(std::vector<uint8_t>& bytes, const void* data, size_t size) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + size);
}

// An authenticated variable named "A" with `data`, its header's sizes as given.
void AddVariable(std::vector<uint8_t>& store, uint32_t dataSize, std::vector<uint8_t> data) {
    while (store.size() % 4 != 0) {
        store.push_back(0xFF);
    }
    AuthenticatedVariableHeader header{};
    header.StartId = VARIABLE_START_ID;
    header.State = VARIABLE_STATE_ADDED;
    header.Attributes = 7;
    header.NameSize = 4;
    header.DataSize = dataSize;
    std::memcpy(&header.VendorGuid, &VENDOR, sizeof(Guid));
    Append(store, &header, sizeof(header));
    const uint8_t name[] = {'A', 0, 0, 0};
    Append(store, name, sizeof(name));
    Append(store, data.data(), data.size());
}

TEST(ConvertDefaultVariableStore, ReadsOnlyInsideTheStoreHobWhateverItsSizeSays) {
    std::vector<uint8_t> store(sizeof(VariableStoreHeader), 0);
    AddVariable(store, 2, {0x11, 0x22});
    // The second variable's data would run far past the HOB.
    AddVariable(store, 0x4000, {0x33});
    VariableStoreHeader header{};
    std::memcpy(&header.Signature, &AUTHENTICATED_VARIABLE_STORE_GUID, sizeof(Guid));
    header.Size = 0x8000;
    header.Format = 0x5A;
    header.State = 0xFE;
    std::memcpy(store.data(), &header, sizeof(header));

    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.hobs.push_back({AUTHENTICATED_VARIABLE_STORE_GUID, store});
    PoweredBoard powered(scenario);
    EXPECT_EQ(ConvertDefaultVariableStore(nullptr, nullptr, nullptr), STATUS_SUCCESS);

    vboard::DefectLog defects;
    const std::vector<vboard::HobRecord> hobs =
        powered.session->foundation().hobs().Decode(defects);
    const vboard::HobRecord* converted = nullptr;
    for (const vboard::HobRecord& hob : hobs) {
        if (hob.guid && std::memcmp(&*hob.guid, &NORMAL_VARIABLE_STORE_GUID, sizeof(Guid)) == 0) {
            converted = &hob;
        }
    }
    ASSERT_NE(converted, nullptr);
    VariableStoreHeader written{};
    std::memcpy(&written, converted->data.data(), sizeof(written));
    EXPECT_EQ(written.Size, 28u + 32 + 4 + 2);
    EXPECT_EQ(written.Format, 0x5A);
    EXPECT_EQ(written.State, 0xFE);
    const auto variables = vboard::DecodeVariableStore(converted->data);
    ASSERT_TRUE(variables.has_value());
    ASSERT_EQ(variables->size(), 1u);
    EXPECT_EQ((*variables)[0].name, u"A");
    EXPECT_EQ((*variables)[0].data, (std::vector<uint8_t>{0x11, 0x22}));
}

TEST(ConvertDefaultVariableStore, DoesNothingWithoutAnAuthenticatedStore) {
    PoweredBoard powered;
    vboard::DefectLog defects;
    const size_t before = powered.session->foundation().hobs().Decode(defects).size();
    EXPECT_EQ(ConvertDefaultVariableStore(nullptr, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(powered.session->foundation().hobs().Decode(defects).size(), before);
}

// The authenticated store HOB an earlier module left: a header claiming `size` and `variables`.
std::vector<uint8_t> AuthenticatedStore(const std::vector<uint8_t>& variables, uint32_t size) {
    VariableStoreHeader header{};
    std::memcpy(&header.Signature, &AUTHENTICATED_VARIABLE_STORE_GUID, sizeof(Guid));
    header.Size = size;
    std::vector<uint8_t> store;
    Append(store, &header, sizeof(header));
    Append(store, variables.data(), variables.size());
    return store;
}

// The variables of the normal store the conversion built; nullopt when it built none (or
// built one that does not decode, which fails the test).
std::optional<std::vector<vboard::StoreVariable>> ConvertedVariables(PoweredBoard& powered) {
    vboard::DefectLog defects;
    for (const vboard::HobRecord& hob : powered.session->foundation().hobs().Decode(defects)) {
        if (hob.guid && std::memcmp(&*hob.guid, &NORMAL_VARIABLE_STORE_GUID, sizeof(Guid)) == 0) {
            auto variables = vboard::DecodeVariableStore(hob.data);
            EXPECT_TRUE(variables.has_value()) << "the normal store decodes";
            return variables;
        }
    }
    return std::nullopt;
}

struct ConversionInputCase {
    const char* name;
    std::vector<uint8_t> hobData;
    bool failCreateHob;
    std::optional<size_t> converted; // variables in the normal store; none: no store built
};

std::vector<uint8_t> BlankThenValid() {
    std::vector<uint8_t> variables;
    // A header whose sizes read as erased flash: it has no name or data to step over.
    AuthenticatedVariableHeader blank{};
    blank.StartId = VARIABLE_START_ID;
    blank.State = VARIABLE_STATE_ADDED;
    blank.Attributes = 7;
    blank.NameSize = VARIABLE_FIELD_ERASED;
    blank.DataSize = VARIABLE_FIELD_ERASED;
    Append(variables, &blank, sizeof(blank));
    AddVariable(variables, 1, {0x44});
    return variables;
}

std::vector<uint8_t> OneVariable() {
    std::vector<uint8_t> variables;
    AddVariable(variables, 1, {0x44});
    return variables;
}

// One variable, then erased flash up to the store's end, as a store with free space lies.
std::vector<uint8_t> OneVariableThenFreeSpace() {
    std::vector<uint8_t> variables = OneVariable();
    variables.resize(variables.size() + 3 + 128, 0xFF);
    return variables;
}

const ConversionInputCase CONVERSION_INPUT_CASES[] = {
    {"ShorterThanAStoreHeader", std::vector<uint8_t>(sizeof(VariableStoreHeader) - 4, 0), false,
     std::nullopt},
    {"ABlankHeaderIsSteppedOverAndNotConverted", AuthenticatedStore(BlankThenValid(), 0x1000),
     false, 1},
    {"NoRoomForTheNormalStore", AuthenticatedStore(OneVariable(), 0x1000), true, std::nullopt},
    {"FreeSpaceAfterTheLastVariableEndsTheWalk",
     AuthenticatedStore(
         OneVariableThenFreeSpace(),
         static_cast<uint32_t>(sizeof(VariableStoreHeader) + OneVariableThenFreeSpace().size())),
     false, 1},
    // The last variable ends where the store does: the walk stops at the end, not past it.
    {"AStoreFilledToItsEnd",
     AuthenticatedStore(OneVariable(),
                        static_cast<uint32_t>(sizeof(VariableStoreHeader) + OneVariable().size())),
     false, 1},
};

class ConvertDefaultVariableStoreFrom : public testing::TestWithParam<ConversionInputCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, ConvertDefaultVariableStoreFrom,
                         testing::ValuesIn(CONVERSION_INPUT_CASES),
                         [](const auto& info) { return info.param.name; });

TEST_P(ConvertDefaultVariableStoreFrom, ConvertsWhatItCanAndAlwaysSucceeds) {
    const ConversionInputCase& c = GetParam();
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.hobs.push_back({AUTHENTICATED_VARIABLE_STORE_GUID, c.hobData});
    if (c.failCreateHob) {
        scenario.faults.failCreateHob = 1;
    }
    PoweredBoard powered(scenario);
    EXPECT_EQ(ConvertDefaultVariableStore(nullptr, nullptr, nullptr), STATUS_SUCCESS);
    const auto converted = ConvertedVariables(powered);
    ASSERT_EQ(converted.has_value(), c.converted.has_value());
    if (c.converted) {
        ASSERT_EQ(converted->size(), *c.converted);
        EXPECT_EQ(converted->back().data, (std::vector<uint8_t>{0x44}));
    }
}

// The profile comes from the board identity; without a PlatformInfo record there is none to
// build a store for.
TEST(LoadDefaultVariableStore, WithoutPlatformInfoBuildsNoStore) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.bootMode = BOOT_WITH_DEFAULT_SETTINGS;
    PoweredBoard powered(scenario);
    powered.session->modules().InstallVariablePpi();
    vboard::DefectLog defects;
    const size_t before = powered.session->foundation().hobs().Decode(defects).size();
    EXPECT_EQ(LoadDefaultVariableStore(LocateReadOnlyVariablePpi()), STATUS_NOT_FOUND);
    EXPECT_EQ(powered.session->foundation().hobs().Decode(defects).size(), before);
}

} // namespace
