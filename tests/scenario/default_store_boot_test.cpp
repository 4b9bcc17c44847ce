// Whole boots that build the default variable store from the defaults file in the board's
// flash: the profile chosen from the board and OsProfile, the sections whose deltas apply, the
// normal-format copy on permanent memory after a recovery boot, and malformed files, which
// never make the module read outside the file or write outside its HOB (on the image backend
// such an access is a defect).
#include "ScenarioBoot.h"
#include "firmware-volume/DefaultsFile.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vboard::DefaultsScenario;
using vboard::DefaultsSection;
using vboard::DefaultsVariable;
using vboard::Scenario;
using vboard::StoreVariable;

constexpr Guid TEST_VENDOR = {
    0x0B5D3A61, 0x47C2, 0x4E19, {0x9A, 0x3E, 0x15, 0x7C, 0x42, 0xD8, 0x60, 0xB1}};

// Each variable below is named by one letter (NameSize 4) and holds 4 bytes, so in the file the
// store header lies at 2 past a multiple of 4, the first variable 30 bytes after it and that
// variable's data at store offsets 94 to 97.
constexpr uint16_t FIRST_DATA = 94;
constexpr uint32_t VARIABLE_BYTES = 60 + 4 + 4;

DefaultsVariable Var(char16_t name, uint8_t state = 0x3F) {
    return {
        .name = std::u16string(1, name), .guid = TEST_VENDOR, .state = state, .data = {0, 0, 0, 0}};
}

DefaultsSection Lists(std::vector<std::array<uint16_t, 2>> profiles,
                      std::vector<std::pair<uint16_t, uint8_t>> deltas = {}) {
    return {.profiles = std::move(profiles), .deltas = std::move(deltas)};
}

// The described file's contents with `mutate` applied, as a raw file.
DefaultsScenario Raw(DefaultsScenario described,
                     const std::function<void(std::vector<uint8_t>&)>& mutate) {
    std::vector<uint8_t> bytes = vboard::DefaultsFileContents(described);
    mutate(bytes);
    DefaultsScenario raw;
    raw.raw = bytes;
    return raw;
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    std::memcpy(&bytes[at], &value, 2);
}
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(&bytes[at], &value, 4);
}
uint32_t SectionSize(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16;
}
size_t SecondSection(const std::vector<uint8_t>& bytes) {
    return (SectionSize(bytes, 0) + 3) & ~size_t{3};
}
// With one profile entry in the first section, its store header lies at contents offset 10.
constexpr size_t STORE_HEADER = 10;
constexpr size_t STORE_SIZE = STORE_HEADER + 16;
// The store size that ends `bytes` into the variable after the first.
constexpr uint32_t StoreEndingInSecond(uint32_t bytes) {
    return 30 + VARIABLE_BYTES + bytes;
}

DefaultsScenario
Described(std::vector<DefaultsVariable> variables, std::vector<DefaultsSection> sections,
          vboard::VariableStoreFormat format = vboard::VariableStoreFormat::Authenticated) {
    DefaultsScenario defaults;
    defaults.format = format;
    defaults.variables = std::move(variables);
    defaults.sections = std::move(sections);
    return defaults;
}

// `described` with deltas of the last section repeated until the file ends on an 8-byte boundary,
// which is where its volume ends and, in the board's flash, the mapped memory: on the image
// backend a read of even one byte past the file is a defect.
DefaultsScenario EndingAtTheFlashEnd(DefaultsScenario described) {
    constexpr size_t FILE_HEADER = 24;
    while ((FILE_HEADER + vboard::DefaultsFileContents(described).size()) % 8 != 0) {
        described.sections.back().deltas.emplace_back(FIRST_DATA, 0);
    }
    return described;
}

DefaultsScenario TwoSections(std::vector<DefaultsVariable> variables = {Var(u'A')}) {
    return EndingAtTheFlashEnd(Described(
        std::move(variables), {Lists({{0, 0x42}}), Lists({{0, 0x57}}, {{FIRST_DATA, 0}})}));
}

DefaultsScenario NoFile() {
    DefaultsScenario defaults;
    defaults.present = false;
    return defaults;
}

// A defaults file with no sections at all: its 24-byte header alone.
DefaultsScenario EmptyFile() {
    DefaultsScenario defaults;
    defaults.raw = std::vector<uint8_t>{};
    return defaults;
}

enum class Store { None, Built, Unfindable };

struct StoreCase {
    std::string name;
    DefaultsScenario defaults;
    BootMode mode = BOOT_IN_RECOVERY_MODE;
    std::optional<uint16_t> boardId = std::nullopt; // a PlatformInfoHob placed before the module
    std::optional<uint8_t> osProfile = std::nullopt;
    Store store = Store::Built;
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> variables = {};
    std::optional<std::vector<std::u16string>> converted = std::nullopt;
};

const StoreCase CASES[] = {
    {.name = "Board20WithOsProfile2TakesProfile71",
     .defaults =
         Described({Var(u'A')}, {Lists({{0, 0x20}}), Lists({{0, 0x71}}, {{FIRST_DATA, 0x71}})}),
     .mode = BOOT_WITH_DEFAULT_SETTINGS,
     .boardId = 0x20,
     .osProfile = 2,
     .variables = {{u"A", {0x71, 0, 0, 0}}}},
    {.name = "Board20WithoutOsProfileKeepsProfile20",
     .defaults =
         Described({Var(u'A')}, {Lists({{0, 0x20}}), Lists({{0, 0x71}}, {{FIRST_DATA, 0x71}})}),
     .mode = BOOT_WITH_DEFAULT_SETTINGS,
     .boardId = 0x20,
     .variables = {{u"A", {0, 0, 0, 0}}}},
    {.name = "OtherBoardIgnoresOsProfile",
     .defaults =
         Described({Var(u'A')}, {Lists({{0, 0x57}}), Lists({{0, 0x71}}, {{FIRST_DATA, 0x71}})}),
     .mode = BOOT_WITH_DEFAULT_SETTINGS,
     .osProfile = 2,
     .variables = {{u"A", {0, 0, 0, 0}}}},
    {.name = "DefaultFileOnTheDefaultBoard",
     .defaults = {},
     .mode = BOOT_WITH_DEFAULT_SETTINGS,
     .variables = {{u"PciePwrMgmt", {0x01}}, {u"OsProfile", {0, 0}}}},
    {.name = "DefaultFileTurnsPciePwrMgmtOffForBoard20",
     .defaults = {},
     .boardId = 0x20,
     .variables = {{u"PciePwrMgmt", {0x00}}, {u"OsProfile", {0, 0}}},
     .converted = std::vector<std::u16string>{u"PciePwrMgmt", u"OsProfile"}},
    {.name = "NoDefaultsFile", .defaults = NoFile(), .store = Store::None},
    {.name = "EmptyDefaultsFile", .defaults = EmptyFile(), .store = Store::None},
    {.name = "FullConfigurationBuildsNoStore",
     .defaults = TwoSections(),
     .mode = BOOT_WITH_FULL_CONFIGURATION,
     .store = Store::None},
    {.name = "ProfileInTheFirstSectionTakesNoDelta",
     .defaults =
         Described({Var(u'A')}, {Lists({{0, 0x57}}), Lists({{0, 0x57}}, {{FIRST_DATA, 0x11}})}),
     .mode = BOOT_WITH_DEFAULT_SETTINGS,
     .variables = {{u"A", {0, 0, 0, 0}}}},
    {.name = "ProfileOnlyInTheThirdSectionTakesBothDeltasInOrder",
     .defaults =
         Described({Var(u'A')}, {Lists({{0, 0x42}}),
                                 Lists({{0, 0x20}}, {{FIRST_DATA, 0x22}, {FIRST_DATA + 1, 0x22}}),
                                 Lists({{0, 0x57}}, {{FIRST_DATA + 1, 0x33}}),
                                 Lists({{0, 0x57}}, {{FIRST_DATA + 2, 0x44}})}),
     .mode = BOOT_WITH_DEFAULT_SETTINGS,
     .variables = {{u"A", {0x22, 0x33, 0, 0}}}},
    {.name = "DefaultIdOneSelectsNothing",
     .defaults =
         Described({Var(u'A')}, {Lists({{1, 0x57}}), Lists({{1, 0x57}}, {{FIRST_DATA, 1}})}),
     .mode = BOOT_WITH_DEFAULT_SETTINGS,
     .store = Store::Unfindable},
    {.name = "NormalStoreOnRecoveryIsNotConverted",
     .defaults = Described({Var(u'A'), Var(u'B')}, {Lists({{0, 0x57}})},
                           vboard::VariableStoreFormat::Normal),
     .variables = {{u"A", {0, 0, 0, 0}}, {u"B", {0, 0, 0, 0}}}},
    {.name = "ConversionKeepsOnlyPresentVariables",
     .defaults = Described({Var(u'A'), Var(u'B', 0x3E), Var(u'C', 0x3C)}, {Lists({{0, 0x57}})}),
     .variables = {{u"A", {0, 0, 0, 0}}, {u"B", {0, 0, 0, 0}}, {u"C", {0, 0, 0, 0}}},
     .converted = std::vector<std::u16string>{u"A"}},
    {.name = "BlankHeaderIsSteppedOver",
     .defaults = Described({Var(u'A'), Var(u'X', 0xFF), Var(u'C')}, {Lists({{0, 0x57}})}),
     .variables = {{u"A", {0, 0, 0, 0}}, {u"C", {0, 0, 0, 0}}},
     .converted = std::vector<std::u16string>{u"A", u"C"}},
    // Malformed files, each on its own.
    {.name = "SectionSmallerThanFourBytesEndsTheWalk",
     .defaults = Raw(TwoSections(), [](auto& bytes) { bytes[SecondSection(bytes)] = 3; }),
     .store = Store::Unfindable},
    // Two stray bytes where the next section would start (a section starts 4-byte aligned in
    // an 8-byte aligned file, so they end inside the volume's padding, not at the flash end).
    {.name = "SectionHeaderCrossingTheFileEndEndsTheWalk",
     .defaults = Raw(Described({Var(u'A')}, {Lists({{0, 0x42}}), Lists({{0, 0x20}})}),
                     [](auto& bytes) {
                         bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
                         bytes.insert(bytes.end(), {0x10, 0x00});
                     }),
     .store = Store::Unfindable},
    {.name = "SectionRunningPastTheFileEndsTheWalk",
     .defaults = Raw(EndingAtTheFlashEnd(Described(
                         {Var(u'A')}, {Lists({{0, 0x42}}), Lists({{0, 0x57}}, {{FIRST_DATA, 1}})})),
                     [](auto& bytes) { Put16(bytes, SecondSection(bytes), 0x7FFF); }),
     .store = Store::Unfindable},
    {.name = "SectionShorterThanItsDataOffsetEndsTheWalk",
     .defaults =
         Raw(TwoSections(), [](auto& bytes) { Put16(bytes, SecondSection(bytes) + 4, 0x7FFF); }),
     .store = Store::Unfindable},
    {.name = "FirstSectionShorterThanItsDataOffsetBuildsNoHob",
     .defaults = Raw(TwoSections(), [](auto& bytes) { Put16(bytes, 4, 0x7FFF); }),
     .store = Store::None},
    // Offsets count from the store header in the file, which lies 2 bytes past a 4-byte
    // boundary: 2 bytes of padding, which the copy leaves out, precede the first variable, so
    // offset 0 addresses the byte 2 before the HOB's data, outside the store.
    {.name = "DeltaInThePaddingAfterTheStoreHeaderEndsTheWalk",
     .defaults = Described({Var(u'A')}, {Lists({{0, 0x42}}), Lists({{0, 0x57}}, {{0, 1}})}),
     .store = Store::Unfindable},
    {.name = "DeltaOutsideTheStoreEndsTheWalk",
     .defaults = Described({Var(u'A')}, {Lists({{0, 0x42}}), Lists({{0, 0x57}}, {{0xFFFF, 1}})}),
     .store = Store::Unfindable},
    {.name = "FirstSectionTooShortForAStoreHeaderBuildsNoHob",
     .defaults = Raw(TwoSections(),
                     [](auto& bytes) {
                         // 20 bytes after the section header and its profile list.
                         bytes[0] = STORE_HEADER + 20;
                         bytes[1] = 0;
                         bytes[2] = 0;
                     }),
     .store = Store::None},
    // Store offset 19 is the Size field's second byte (HOB byte 16 + 1 + 30 - 28): the store
    // would claim 0x162 bytes of a copy of 96.
    {.name = "DeltaGrowingTheStoreSizePastTheCopyEndsTheWalk",
     .defaults = Described({Var(u'A')}, {Lists({{0, 0x42}}), Lists({{0, 0x57}}, {{19, 0x01}})}),
     .store = Store::Unfindable},
    {.name = "StoreSizeSmallerThanItsHeaderBuildsNoHob",
     .defaults = Raw(TwoSections(), [](auto& bytes) { Put32(bytes, STORE_SIZE, 20); }),
     .store = Store::None},
    {.name = "StoreRunningPastItsSectionBuildsNoHob",
     .defaults = Raw(EndingAtTheFlashEnd(TwoSections()),
                     [](auto& bytes) { Put32(bytes, STORE_SIZE, 0x2000); }),
     .store = Store::None},
    {.name = "VariableHeaderCrossingTheStoreEndEndsTheConversion",
     .defaults = Raw(TwoSections({Var(u'A'), Var(u'B')}),
                     [](auto& bytes) { Put32(bytes, STORE_SIZE, StoreEndingInSecond(20)); }),
     .variables = {{u"A", {0, 0, 0, 0}}},
     .converted = std::vector<std::u16string>{u"A"}},
    {.name = "VariableDataPastTheStoreEndEndsTheConversion",
     .defaults = Raw(TwoSections({Var(u'A'), Var(u'B')}),
                     [](auto& bytes) { Put32(bytes, STORE_SIZE, StoreEndingInSecond(62)); }),
     .variables = {{u"A", {0, 0, 0, 0}}},
     .converted = std::vector<std::u16string>{u"A"}},
};

class DefaultStoreBoot : public testing::TestWithParam<std::tuple<std::string, StoreCase>> {};

INSTANTIATE_TEST_SUITE_P(Backends, DefaultStoreBoot,
                         testing::Combine(testing::ValuesIn(BACKENDS), testing::ValuesIn(CASES)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

bool Named(const vboard::HobRecord& hob, const Guid& name) {
    return hob.type == HOB_TYPE_GUID_EXTENSION && hob.guid &&
           std::memcmp(&*hob.guid, &name, sizeof(Guid)) == 0;
}

std::vector<std::pair<std::u16string, std::vector<uint8_t>>>
NamesAndData(const std::vector<StoreVariable>& variables) {
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> list;
    for (const StoreVariable& variable : variables) {
        list.emplace_back(variable.name, variable.data);
    }
    return list;
}

TEST_P(DefaultStoreBoot, BuildsTheStoreOfTheProfile) {
    const auto& [backend, c] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    scenario.bootMode = c.mode;
    scenario.defaults = c.defaults;
    if (c.boardId) {
        std::vector<uint8_t> record(10, 0);
        record[0] = 1;
        record[2] = static_cast<uint8_t>(*c.boardId);
        record[3] = static_cast<uint8_t>(*c.boardId >> 8);
        scenario.hobs.push_back({PLATFORM_INFO_HOB_GUID, record});
    }
    if (c.osProfile) {
        scenario.variables.push_back({u"OsProfile", OS_PROFILE_VARIABLE_GUID, 7, {*c.osProfile}});
    }
    const ScenarioBoot boot = BootScenario(backend, scenario);
    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});

    const vboard::HobRecord* store = nullptr;
    const vboard::HobRecord* converted = nullptr;
    bool unused = false;
    for (const vboard::HobRecord& hob : boot.record.hobs) {
        unused = unused || hob.type == HOB_TYPE_UNUSED;
        if (Named(hob, AUTHENTICATED_VARIABLE_STORE_GUID) ||
            (store == nullptr && Named(hob, NORMAL_VARIABLE_STORE_GUID))) {
            ASSERT_EQ(store, nullptr) << "a second default store";
            store = &hob;
        } else if (Named(hob, NORMAL_VARIABLE_STORE_GUID)) {
            converted = &hob;
        }
    }
    EXPECT_EQ(unused, c.store == Store::Unfindable);
    ASSERT_EQ(store != nullptr, c.store == Store::Built);
    if (store == nullptr) {
        EXPECT_EQ(converted, nullptr);
        return;
    }
    const auto variables = vboard::DecodeVariableStore(store->data);
    ASSERT_TRUE(variables.has_value());
    EXPECT_EQ(NamesAndData(*variables), c.variables);
    ASSERT_EQ(converted != nullptr, c.converted.has_value());
    if (converted != nullptr) {
        const auto normal = vboard::DecodeVariableStore(converted->data);
        ASSERT_TRUE(normal.has_value());
        std::vector<std::u16string> names;
        for (const StoreVariable& variable : *normal) {
            EXPECT_EQ(variable.state, 0x3F);
            names.push_back(variable.name);
        }
        EXPECT_EQ(names, *c.converted);
    }
}

} // namespace

namespace {

class DefaultStoreHobFailure : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, DefaultStoreHobFailure, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

// The store HOB that cannot be created leaves nothing behind, and the boot goes on.
TEST_P(DefaultStoreHobFailure, NoStoreAndTheBootGoesOn) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.bootMode = BOOT_IN_RECOVERY_MODE;
    // The module's CreateHob calls before the store's: every HOB after the hand-off HOB.
    const ScenarioBoot normal = BootScenario(GetParam(), scenario);
    uint32_t before = 0;
    for (const vboard::HobRecord& hob : normal.record.hobs) {
        if (Named(hob, AUTHENTICATED_VARIABLE_STORE_GUID)) {
            break;
        }
        before += hob.type != HOB_TYPE_HANDOFF ? 1 : 0;
    }
    scenario.faults.failCreateHob = before + 1;
    const ScenarioBoot boot = BootScenario(GetParam(), scenario);
    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});
    EXPECT_EQ(boot.record.mainSequenceStatus, normal.record.mainSequenceStatus);
    for (const vboard::HobRecord& hob : boot.record.hobs) {
        EXPECT_NE(hob.type, HOB_TYPE_UNUSED);
        EXPECT_FALSE(Named(hob, AUTHENTICATED_VARIABLE_STORE_GUID));
        EXPECT_FALSE(Named(hob, NORMAL_VARIABLE_STORE_GUID));
    }
    // Only the store and its copy are missing.
    EXPECT_EQ(boot.record.hobs.size(), normal.record.hobs.size() - 2);
    // Boot-mode determination still ran after it.
    EXPECT_EQ(boot.record.bootMode, BOOT_IN_RECOVERY_MODE);
}

} // namespace
