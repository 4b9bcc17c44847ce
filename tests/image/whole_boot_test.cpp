// Whole boots of the module on both backends: the real XIP image in the emulator, at each of its
// two flash addresses, against the host build. Every scenario must give the same observable
// boot: the same trace, record for record, and the same report once addresses are normalised.
#include "Board.h"
#include "MemoryMap.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"
#include "pi/PiHob.h"
#include "scenario/ScenarioToml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

namespace vboard {
namespace {

struct Booted {
    BootRecord record;
    std::vector<TraceRecord> trace;
    uint64_t digest = 0;
    // Code addresses named as the function, pool addresses as their pool offset.
    std::function<std::string(uint32_t)> normalise;
};

Booted Boot(const Scenario& scenario, const std::function<std::unique_ptr<Guest>(Bus&)>& make) {
    Board board(scenario);
    const std::unique_ptr<Guest> guest = make(board.bus());
    Booted booted;
    booted.record = board.Boot(*guest);
    booted.trace = board.trace().Records();
    booted.digest = board.trace().Digest();
    const uint32_t pool = booted.record.poolBase;
    std::map<uint32_t, std::string> names;
    for (const PpiRecord& ppi : booted.record.ppis) {
        for (uint32_t address : {ppi.descriptor, ppi.interface}) {
            const std::string function = guest->ModuleFunctionAt(address);
            names[address] = !function.empty() ? function
                             : address - pool < PEI_MEMORY_SIZE
                                 ? "pool+" + std::to_string(address - pool)
                                 : "module data";
        }
    }
    booted.normalise = [names](uint32_t address) { return names.at(address); };
    return booted;
}

Booted BootOnHost(const Scenario& scenario) {
    return Boot(scenario, [](Bus&) { return MakeHostGuest(); });
}

Booted BootOnImage(const Scenario& scenario, uint32_t base) {
    return Boot(scenario,
                [&](Bus& bus) { return MakeModuleImageGuest(bus, MODULE_IMAGE_DIR, base); });
}

// The hand-off HOB's memory addresses as offsets from the bottom of PEI memory, which each
// backend places where its RAM is.
std::vector<uint8_t> NormalisedData(const HobRecord& hob) {
    std::vector<uint8_t> data = hob.data;
    if (hob.type != HOB_TYPE_HANDOFF ||
        data.size() + sizeof(HobHeader) < sizeof(HobHandoffInfoTable)) {
        return data;
    }
    constexpr size_t BOTTOM = offsetof(HobHandoffInfoTable, EfiMemoryBottom) - sizeof(HobHeader);
    uint64_t bottom = 0;
    std::memcpy(&bottom, &data[BOTTOM], 8);
    for (size_t field = offsetof(HobHandoffInfoTable, EfiMemoryTop);
         field < sizeof(HobHandoffInfoTable); field += 8) {
        uint64_t address = 0;
        std::memcpy(&address, &data[field - sizeof(HobHeader)], 8);
        address -= bottom;
        std::memcpy(&data[field - sizeof(HobHeader)], &address, 8);
    }
    return data;
}

void ExpectSameBoot(const Booted& image, const Booted& host) {
    const BootRecord& a = image.record;
    const BootRecord& b = host.record;
    EXPECT_EQ(a.defects, b.defects);
    EXPECT_EQ(a.entryStatus, b.entryStatus);
    EXPECT_EQ(a.mainSequenceStatus, b.mainSequenceStatus);
    EXPECT_EQ(a.bootMode, b.bootMode);
    EXPECT_EQ(a.postCodes, b.postCodes);
    EXPECT_EQ(a.accesses, b.accesses);
    EXPECT_EQ(a.virtualTimeNs, b.virtualTimeNs);
    EXPECT_EQ(a.reset.has_value(), b.reset.has_value());
    if (a.reset && b.reset) {
        EXPECT_EQ(std::tie(a.reset->port, a.reset->value), std::tie(b.reset->port, b.reset->value));
    }
    ASSERT_EQ(a.pcd.size(), b.pcd.size());
    for (size_t i = 0; i < a.pcd.size(); ++i) {
        EXPECT_EQ(std::tie(a.pcd[i].token, a.pcd[i].value),
                  std::tie(b.pcd[i].token, b.pcd[i].value));
    }
    ASSERT_EQ(a.ppis.size(), b.ppis.size());
    for (size_t i = 0; i < a.ppis.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "PPI " << i);
        EXPECT_EQ(std::memcmp(&a.ppis[i].guid, &b.ppis[i].guid, sizeof(Guid)), 0);
        EXPECT_EQ(a.ppis[i].installedByModule, b.ppis[i].installedByModule);
        EXPECT_EQ(image.normalise(a.ppis[i].descriptor), host.normalise(b.ppis[i].descriptor));
        EXPECT_EQ(image.normalise(a.ppis[i].interface), host.normalise(b.ppis[i].interface));
    }
    ASSERT_EQ(a.hobs.size(), b.hobs.size());
    for (size_t i = 0; i < a.hobs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "HOB " << i);
        EXPECT_EQ(a.hobs[i].address - a.hobs[0].address, b.hobs[i].address - b.hobs[0].address);
        EXPECT_EQ(std::tie(a.hobs[i].type, a.hobs[i].length),
                  std::tie(b.hobs[i].type, b.hobs[i].length));
        EXPECT_EQ(NormalisedData(a.hobs[i]), NormalisedData(b.hobs[i]));
        EXPECT_EQ(a.hobs[i].guid.has_value(), b.hobs[i].guid.has_value());
        if (a.hobs[i].guid && b.hobs[i].guid) {
            EXPECT_EQ(std::memcmp(&*a.hobs[i].guid, &*b.hobs[i].guid, sizeof(Guid)), 0);
        }
    }
    ASSERT_EQ(image.trace.size(), host.trace.size());
    for (size_t i = 0; i < image.trace.size(); ++i) {
        const TraceRecord& x = image.trace[i];
        const TraceRecord& y = host.trace[i];
        ASSERT_EQ(std::tie(x.seq, x.timeNs, x.kind, x.dir, x.width, x.unclaimed, x.address, x.value,
                           x.cpuid),
                  std::tie(y.seq, y.timeNs, y.kind, y.dir, y.width, y.unclaimed, y.address, y.value,
                           y.cpuid))
            << "first difference at trace record " << i;
    }
    EXPECT_EQ(image.digest, host.digest);
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> scenarios{DefaultScenario()};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SCENARIO_DIR)) {
        if (entry.path().extension() == ".toml") {
            files.push_back(entry.path());
        }
    }
    std::ranges::sort(files);
    for (const auto& file : files) {
        scenarios.push_back(LoadScenarioToml(file, DefaultScenario()));
    }
    return scenarios;
}

class WholeBootOnBothBackends : public ::testing::TestWithParam<std::tuple<std::string, uint32_t>> {
};

TEST_P(WholeBootOnBothBackends, ImageBootsAsTheHostBuildDoes) {
    const auto& [name, base] = GetParam();
    for (const Scenario& scenario : Scenarios()) {
        if (scenario.name != name) {
            continue;
        }
        const Booted image = BootOnImage(scenario, base);
        const Booted host = BootOnHost(scenario);
        ExpectSameBoot(image, host);
        return;
    }
    FAIL() << "no scenario " << name;
}

std::vector<std::string> ScenarioNames() {
    std::vector<std::string> names;
    for (const Scenario& scenario : Scenarios()) {
        names.push_back(scenario.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WholeBootOnBothBackends,
                         ::testing::Combine(::testing::ValuesIn(ScenarioNames()),
                                            ::testing::ValuesIn(MODULE_XIP_BASES)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param);
                             std::ranges::replace(name, '-', '_');
                             char base[10];
                             std::snprintf(base, sizeof base, "_%08X", std::get<1>(info.param));
                             return name + base;
                         });

// The boot's own measures: a default boot runs a bounded number of instructions and keeps its
// stack well inside cache-as-RAM.
TEST(WholeBootOnImage, DefaultBootStaysWithinItsStack) {
    Board board(DefaultScenario());
    const auto guest = MakeModuleImageGuest(board.bus(), MODULE_IMAGE_DIR);
    const BootRecord record = board.Boot(*guest);
    EXPECT_TRUE(record.defects.empty());
    const GuestStats stats = guest->Stats();
    EXPECT_GT(*stats.instructions, 0u);
    EXPECT_GT(*stats.stackPeakBytes, 0u);
    EXPECT_LT(*stats.stackPeakBytes, 0x10000u);
}

TEST(WholeBootOnImage, NamesTheEntryPointAsTheHostBackendDoes) {
    Board board(DefaultScenario());
    const auto image = MakeModuleImageGuest(board.bus(), MODULE_IMAGE_DIR);
    const auto host = MakeHostGuest();
    EXPECT_EQ(image->ModuleFunctionAt(image->ModuleEntryPoint()), "BoardInitPeiEntryPoint");
    EXPECT_EQ(image->ModuleFunctionAt(image->ModuleEntryPoint()),
              host->ModuleFunctionAt(host->ModuleEntryPoint()));
}

} // namespace
} // namespace vboard
