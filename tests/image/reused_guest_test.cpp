// A restarted image guest boots exactly as a new one: every example scenario, booted on a guest
// that last booted another scenario (and at the other XIP base), gives the boot a new emulator
// gives, down to the trace digest, the instruction count, the stack's peak and every byte of RAM.
#include "Board.h"
#include "MemoryMap.h"
#include "image/ImageBackend.h"
#include "scenario/ScenarioToml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace vboard {
namespace {

std::vector<Scenario> ExampleScenarios() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SCENARIO_DIR)) {
        if (entry.path().extension() == ".toml") {
            files.push_back(entry.path());
        }
    }
    std::ranges::sort(files);
    std::vector<Scenario> scenarios{DefaultScenario()};
    for (const auto& file : files) {
        scenarios.push_back(LoadScenarioToml(file, DefaultScenario()));
    }
    return scenarios;
}

struct Boot {
    BootRecord record;
    uint64_t digest = 0;
    std::vector<uint8_t> ram; // the guest's RAM regions when the boot ended
};

Boot BootOn(Board& board, Guest& guest) {
    Boot boot{board.Boot(guest), board.trace().Digest(), {}};
    for (const auto& [base, size] : {std::pair{CAR_STACK_BASE, CAR_STACK_SIZE},
                                     std::pair{BOARD_TABLES_BASE, BOARD_TABLES_SIZE},
                                     std::pair{PEI_MEMORY_BASE, PEI_MEMORY_SIZE}}) {
        const std::vector<uint8_t> bytes = CopyGuestBytes(guest, base, size);
        boot.ram.insert(boot.ram.end(), bytes.begin(), bytes.end());
    }
    return boot;
}

Boot BootOnNewGuest(const Scenario& scenario, uint32_t base) {
    Board board(scenario);
    const auto guest = MakeModuleImageGuest(board.bus(), MODULE_IMAGE_DIR, base);
    return BootOn(board, *guest);
}

Boot BootOnKeptGuest(ModuleImageGuests& guests, const Scenario& scenario, uint32_t base) {
    Board board(scenario);
    return BootOn(board, guests.For(board.bus(), base));
}

void ExpectSameGuestBoot(const Boot& kept, const Boot& fresh) {
    const BootRecord& a = kept.record;
    const BootRecord& b = fresh.record;
    EXPECT_EQ(kept.digest, fresh.digest);
    EXPECT_TRUE(kept.ram == fresh.ram) << "the guest's RAM differs when the boot ended";
    EXPECT_EQ(a.accesses, b.accesses);
    EXPECT_EQ(a.virtualTimeNs, b.virtualTimeNs);
    EXPECT_EQ(a.instructions, b.instructions);
    EXPECT_EQ(a.stackPeakBytes, b.stackPeakBytes);
    EXPECT_EQ(a.imageBase, b.imageBase);
    EXPECT_EQ(a.defects, b.defects);
    EXPECT_EQ(a.entryStatus, b.entryStatus);
    EXPECT_EQ(a.mainSequenceStatus, b.mainSequenceStatus);
    EXPECT_EQ(a.postCodes, b.postCodes);
    EXPECT_EQ(a.poolBase, b.poolBase);
    ASSERT_EQ(a.ppis.size(), b.ppis.size());
    for (size_t i = 0; i < a.ppis.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "PPI " << i);
        EXPECT_EQ(std::memcmp(&a.ppis[i].guid, &b.ppis[i].guid, sizeof(Guid)), 0);
        EXPECT_EQ(std::tie(a.ppis[i].installedByModule, a.ppis[i].descriptor, a.ppis[i].interface),
                  std::tie(b.ppis[i].installedByModule, b.ppis[i].descriptor, b.ppis[i].interface));
    }
    ASSERT_EQ(a.ppiData.size(), b.ppiData.size());
    for (size_t i = 0; i < a.ppiData.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "policy record " << i);
        EXPECT_EQ(a.ppiData[i].data, b.ppiData[i].data);
    }
    ASSERT_EQ(a.hobs.size(), b.hobs.size());
    for (size_t i = 0; i < a.hobs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "HOB " << i);
        EXPECT_EQ(std::tie(a.hobs[i].address, a.hobs[i].type, a.hobs[i].length, a.hobs[i].data),
                  std::tie(b.hobs[i].address, b.hobs[i].type, b.hobs[i].length, b.hobs[i].data));
        EXPECT_EQ(a.hobs[i].guid.has_value(), b.hobs[i].guid.has_value());
        if (a.hobs[i].guid && b.hobs[i].guid) {
            EXPECT_EQ(std::memcmp(&*a.hobs[i].guid, &*b.hobs[i].guid, sizeof(Guid)), 0);
        }
    }
}

// Each scenario boots on the kept guest right after the scenario before it did (the default
// scenario after the last one), so every restart follows a different boot.
TEST(ReusedImageGuest, EveryScenarioBootsAsOnANewGuest) {
    const std::vector<Scenario> scenarios = ExampleScenarios();
    for (const uint32_t base : MODULE_XIP_BASES) {
        ModuleImageGuests guests(MODULE_IMAGE_DIR);
        static_cast<void>(BootOnKeptGuest(guests, scenarios.back(), base));
        for (const Scenario& scenario : scenarios) {
            SCOPED_TRACE(::testing::Message() << scenario.name << " at " << std::hex << base);
            ExpectSameGuestBoot(BootOnKeptGuest(guests, scenario, base),
                                BootOnNewGuest(scenario, base));
        }
        EXPECT_EQ(guests.Restarts(), scenarios.size());
    }
}

// The kept guest is the same emulator boot after boot, not a new one each time.
TEST(ReusedImageGuest, KeepsOneGuestPerBase) {
    ModuleImageGuests guests(MODULE_IMAGE_DIR);
    Board first(DefaultScenario());
    Guest* kept = &guests.For(first.bus());
    static_cast<void>(first.Boot(*kept));
    Board second(DefaultScenario());
    EXPECT_EQ(&guests.For(second.bus()), kept);
    EXPECT_NE(&guests.For(second.bus(), MODULE_XIP_BASES[1]), kept);
    EXPECT_EQ(guests.Restarts(), 1u);
}

} // namespace
} // namespace vboard
