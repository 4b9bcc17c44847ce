// Whole boots that publish the memory policy, on both backends: the record the two install must
// agree byte for byte but for the fields that hold addresses (ExpectSameBoot), and hold the
// values the board, the variables, CMOS and the neighbouring devices call for.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "memory/MemoryVariables.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using vboard::Scenario;

// A PlatformInfo HOB ahead of the module's own: the board the memory rules see.
Scenario OnBoard(uint8_t boardId) {
    // The board number is byte 2 of the ten-byte HOB. The other fields of the scenario stay as in
    // the default.
    Scenario scenario = vboard::DefaultScenario();
    scenario.hobs.push_back({PLATFORM_INFO_HOB_GUID, {1, 1, boardId, 0, 0, 0, 0, 0, 0, 0}});
    return scenario;
}

// Views the recorded bytes in place. The policy must be present, which the test asserts before
// each check, and the reference is valid only as long as the boot it came from.
const MemoryPolicyRecord& RecordOf(const Booted& boot) {
    return *reinterpret_cast<const MemoryPolicyRecord*>(boot.record.memory.policy->bytes.data());
}

// Returns the first bytes of the first HOB with this GUID, which must hold at least the length
// asked for. With no such HOB the result is empty, so a missing HOB fails a comparison with a
// one-byte value instead of crashing.
std::vector<uint8_t> HobData(const Booted& boot, const Guid& guid, size_t length) {
    for (const auto& hob : boot.record.hobs) {
        if (hob.guid && std::memcmp(&*hob.guid, &guid, sizeof(Guid)) == 0) {
            return {hob.data.begin(), hob.data.begin() + static_cast<std::ptrdiff_t>(length)};
        }
    }
    return {};
}

// The check runs once for each backend, so it may only ask for values that do not depend on where
// the module was loaded.
struct BootCase {
    const char* name;
    std::function<Scenario()> scenario;
    std::function<void(const Booted&)> check;
};

const BootCase CASES[] = {
    {"default board 0x57", [] { return vboard::DefaultScenario(); },
     [](const Booted& boot) {
         const MemoryPolicyRecord& r = RecordOf(boot);
         EXPECT_EQ(r.Block0.BoardClass, 5);
         EXPECT_EQ(r.Block0.SpdAddress[3], 0xA6);
         EXPECT_EQ(r.Block5.MemorySize, 0x24C04000u);
         EXPECT_EQ(r.Block5.Flags108, 0u);
         EXPECT_EQ(HobData(boot, GRAPHICS_PRESENT_HOB_GUID, 1), std::vector<uint8_t>{1});
         for (const std::string& name : boot.record.memory.policy->callbackNames) {
             EXPECT_FALSE(name.empty()) << "every service entry is module code";
         }
     }},
    {"board 0x48 with its own tables", [] { return OnBoard(0x48); },
     [](const Booted& boot) {
         const MemoryPolicyRecord& r = RecordOf(boot);
         EXPECT_EQ(r.Block0.SpdAddress[0], 0xA2);
         // Masking leaves the other flags out of the check, so this case pins bit 26 alone.
         EXPECT_EQ(r.Block4.Flags64 & (1u << 26), 1u << 26);
         EXPECT_EQ(boot.record.memory.policy->dqsMap.data[8], 2) << "DQS-G row 1";
     }},
    {"mobile host bridge 0x590C and stepping 2",
     [] {
         Scenario scenario = OnBoard(0x42);
         scenario.memory.hostBridgeDeviceId = 0x590C;
         // The low four bits of a CPUID signature are the stepping, here 2.
         scenario.cpu.signature = 0x000406E2;
         return scenario;
     },
     [](const Booted& boot) {
         const MemoryPolicyRecord& r = RecordOf(boot);
         // The two bits together are 0x44000000, and both must be set; the shifts bind tighter
         // than the bitwise or.
         EXPECT_EQ(r.Block4.Flags64 & (1u << 26 | 1u << 30), 1u << 26 | 1u << 30);
         EXPECT_EQ(r.Block1.Flags08, 0x0002A88Au);
         EXPECT_EQ(r.Block0.Flags38, 0x90u) << "bits 8-9 from the stepping-2 setting (0)";
     }},
    {"override gate blocking, graphics absent",
     [] {
         Scenario scenario = OnBoard(0x42);
         scenario.memory.overrideGate = 1;
         scenario.memory.graphicsPresent = false;
         return scenario;
     },
     [](const Booted& boot) {
         EXPECT_EQ(boot.record.memory.overrideGate.size(), 1u);
         EXPECT_EQ(RecordOf(boot).Block9.Flags08, 0u) << "the gate clears block 9";
         EXPECT_EQ(HobData(boot, GRAPHICS_PRESENT_HOB_GUID, 1), std::vector<uint8_t>{0});
     }},
    {"memory-overwrite request from CMOS",
     [] {
         Scenario scenario = OnBoard(0x42);
         // Bit 0 of 0x40 is the request, so taking it leaves 0x02. Byte 0x50 gives the sum
         // something else to cover: 0x02 + 0x21 = 0x23. A sum taken before the rewrite would be
         // 0x24 and fail the check below.
         scenario.memory.cmos = {{0x40, 0x03}, {0x50, 0x21}};
         return scenario;
     },
     [](const Booted& boot) {
         EXPECT_EQ(RecordOf(boot).Block5.Flags108, 1u);
         // 0x40 rewritten as 0x02, then the sum 0x0023 stored high byte first at 0x6E/0x6F.
         const auto found = FindInOrder(
             boot.trace, {IoWrite(8, 0x70, 0x40), IoWrite(8, 0x71, 0x02), IoWrite(8, 0x70, 0x6E),
                          IoWrite(8, 0x71, 0x00), IoWrite(8, 0x70, 0x6F), IoWrite(8, 0x71, 0x23)});
         // Each step is reported by itself, so one run shows which of the six accesses is missing.
         for (size_t step = 0; step < found.size(); ++step) {
             EXPECT_TRUE(found[step].has_value()) << "CMOS access " << step;
         }
     }},
    {"saved variables and recovery mode",
     [] {
         Scenario scenario = OnBoard(0x42);
         scenario.bootMode = BOOT_IN_RECOVERY_MODE;
         // Attributes 7 are the UEFI bits for non-volatile, boot-service and runtime access
         // together.
         scenario.variables.push_back(
             {u"MemoryConfig", MEMORY_CONFIG_VARIABLE_GUID, 7, {1, 2, 3, 4, 5, 6}});
         scenario.variables.push_back(
             {u"VexelTechnologiesOptions", BOARD_SETUP_VARIABLE_GUID, 7, {0, 1}});
         return scenario;
     },
     [](const Booted& boot) {
         const MemoryPolicyRecord& r = RecordOf(boot);
         EXPECT_NE(r.Block0.MemoryConfigData, 0u);
         EXPECT_EQ(r.Block8.WindowBase0C, 0xFED90000u);
         EXPECT_EQ(r.Block5.MemorySize, 0x13000000u) << "recovery: no memory-type HOB";
         EXPECT_TRUE(HobData(boot, MEMORY_TYPE_INFORMATION_GUID, 0).empty());
     }},
};

// The backend is not a parameter here, because each test boots both and compares them.
class MemoryPolicyBoot : public testing::TestWithParam<BootCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, MemoryPolicyBoot, testing::ValuesIn(CASES), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        // gtest allows only letters, digits and underscores in a name, so other characters become
        // underscores: "default board 0x57" gives default_board_0x57. The cast is needed because
        // std::isalnum is undefined for a negative char. Two case names that differ only in
        // punctuation would collide.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST_P(MemoryPolicyBoot, BothBackendsInstallTheSamePolicy) {
    const Scenario scenario = GetParam().scenario();
    const Booted image = BootOnImage(scenario, vboard::MODULE_XIP_BASES[0]);
    const Booted host = BootOnHost(scenario);
    // This finds differences between the backends; the loop below finds values that are wrong in
    // both alike.
    ExpectSameBoot(image, host); // the memory policy too, but for its addresses
    for (const Booted* boot : {&host, &image}) {
        // Names the backend in failures, which the shared check cannot do itself.
        SCOPED_TRACE(boot->record.backend);
        // Must be fatal: the checks reach the policy through RecordOf, which does not test for it.
        ASSERT_TRUE(boot->record.memory.policy);
        EXPECT_TRUE(boot->record.defects.empty());
        GetParam().check(*boot);
    }
}

} // namespace
