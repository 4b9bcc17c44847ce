// Whole boots with the memory-code stand-in: after the main sequence it calls all 44 services of
// MemoryInitCallbacks through block 5 on both backends, which must agree call for call, and
// checks what each returned against the hardware.
#include "ScenarioBoot.h"
#include "TraceMatch.h"
#include "devices/SpdImage.h"
#include "memorycode/MemoryCodeLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

using vboard::MemoryInitObservations;
using vboard::Scenario;

// Dereferences memoryInit without a check, so the test body asserts that it holds a value before
// it runs any case's check or compares the two backends.
const MemoryInitObservations& StandIn(const Booted& boot) {
    return *boot.record.memoryInit;
}

// Scenarios and expected buffers both take their bytes from here, so what a module is given and
// what must be read back cannot drift apart.
std::vector<uint8_t> Image(vboard::DramType type) {
    const vboard::SpdImage image = vboard::PlausibleSpdImage(type);
    return {image.begin(), image.end()};
}

// The list replaces the default board's modules instead of adding to them: a slot that is not
// listed is empty, slot 0 included.
Scenario WithModules(std::vector<vboard::SpdModuleScenario> modules) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.memory.spd = std::move(modules);
    return scenario;
}

// The buffer a working mode-1 read leaves: bytes 0..510 as the part gives them, 511 still 0.
std::vector<uint8_t> Mode1Buffer(const std::vector<uint8_t>& image, bool paged) {
    std::vector<uint8_t> buffer(512, 0);
    for (uint32_t i = 0; i < 511; ++i) {
        // A part without pages gives only 256 distinct bytes, so the upper half repeats the lower:
        // for i = 300 it gives image[44], while a paged part gives image[300]. A paged image must
        // therefore hold at least 511 bytes.
        buffer[i] = image[paged ? i : i % 256];
    }
    return buffer;
}

// The scenario is a function, so it is built when the test runs and not while the table is
// initialised. The check runs after the test has made sure that memoryInit is there, and may use
// StandIn freely.
struct MemoryCodeCase {
    const char* name;
    std::function<Scenario()> scenario;
    std::function<void(const Booted&)> check;
};

const MemoryCodeCase CASES[] = {
    {"DefaultBoard", [] { return vboard::DefaultScenario(); },
     [](const Booted& boot) {
         const MemoryInitObservations& run = StandIn(boot);
         // Comparing with an empty list, rather than asking for empty(), makes a failure print the
         // disagreements themselves.
         EXPECT_EQ(run.disagreements, std::vector<std::string>{});
         // The set drops repeated calls, so the comparison asks that each listed service was
         // called at least once and that no unlisted name turned up. It says nothing about how
         // often or in what order.
         std::set<std::string> called;
         for (const auto& call : run.calls) {
             called.insert(call.service);
         }
         EXPECT_EQ(called, std::set<std::string>(vboard::MEMORY_SERVICES.begin(),
                                                 vboard::MEMORY_SERVICES.end()));
         EXPECT_EQ(run.checkpoints, (std::vector<uint16_t>{0x0010, 0x0020, 0x0043, 0x00FF}));
         // A failed ASSERT leaves only this lambda, which is enough to keep the dereference below
         // from touching an empty optional.
         ASSERT_TRUE(run.spd[0].has_value());
         EXPECT_EQ(*run.spd[0], Mode1Buffer(Image(vboard::DramType::Ddr4), true));
         // An empty optional is a different result from the 512 zeros that failed reads leave,
         // which the hung-controller and wrong-address cases expect.
         EXPECT_FALSE(run.spd[1] || run.spd[2] || run.spd[3]);
         EXPECT_TRUE(run.wouldHandOverMemory);
         // The page selection went out before the first read of each page.
         EXPECT_EQ(run.smbus.front().address, 0x36);
     }},
    {"EveryDramTypeInItsSlot",
     [] {
         return WithModules({{0, std::nullopt, Image(vboard::DramType::Ddr3)},
                             {1, std::nullopt, Image(vboard::DramType::Ddr4)},
                             {2, std::nullopt, Image(vboard::DramType::Lpddr3)},
                             {3, std::nullopt, Image(vboard::DramType::Lpddr4)}});
     },
     [](const Booted& boot) {
         const MemoryInitObservations& run = StandIn(boot);
         EXPECT_EQ(run.disagreements, std::vector<std::string>{});
         // Paged and unpaged parts alternate over the slots. A DDR3 or LPDDR3 buffer must repeat
         // after byte 255, and a DDR4 or LPDDR4 buffer must not, so a wrong choice of paging for a
         // slot shows in its upper half.
         EXPECT_EQ(*run.spd[0], Mode1Buffer(Image(vboard::DramType::Ddr3), false));
         EXPECT_EQ(*run.spd[1], Mode1Buffer(Image(vboard::DramType::Ddr4), true));
         EXPECT_EQ(*run.spd[2], Mode1Buffer(Image(vboard::DramType::Lpddr3), false));
         EXPECT_EQ(*run.spd[3], Mode1Buffer(Image(vboard::DramType::Lpddr4), true));
     }},
    {"DebugHookAtCheckpoint43",
     [] {
         Scenario scenario = vboard::DefaultScenario();
         scenario.memory.debugHook = true;
         return scenario;
     },
     [](const Booted& boot) {
         EXPECT_EQ(StandIn(boot).disagreements, std::vector<std::string>{});
     }},
    {"BusyMailboxesTimeOut",
     [] {
         Scenario scenario = vboard::DefaultScenario();
         scenario.memory.mailboxBusy = {1, 2, 3};
         return scenario;
     },
     [](const Booted& boot) {
         const MemoryInitObservations& run = StandIn(boot);
         EXPECT_EQ(run.disagreements, std::vector<std::string>{});
         size_t timeouts = 0;
         for (const auto& call : run.calls) {
             // The bool adds 0 or 1. The value 0x80000012 is the 32-bit form of the UEFI time-out
             // status: the error bit and code 18. Six is the total for the run, not a count for
             // each mailbox.
             timeouts += call.service.starts_with("Mailbox") && call.result == 0x80000012;
         }
         EXPECT_EQ(timeouts, 6u);
     }},
    {"AHungSmbusLeavesZeros",
     [] {
         Scenario scenario = vboard::DefaultScenario();
         scenario.memory.smbusHang = true;
         return scenario;
     },
     [](const Booted& boot) {
         const MemoryInitObservations& run = StandIn(boot);
         EXPECT_EQ(run.disagreements, std::vector<std::string>{});
         EXPECT_EQ(*run.spd[0], std::vector<uint8_t>(512, 0));
         // Fatal because the next line indexes the first transaction.
         ASSERT_EQ(run.smbus.size(), 1u) << "the controller stays busy after the hung one";
         EXPECT_TRUE(run.smbus[0].hung);
     }},
    {"RtcTimeOfTheScenario",
     [] {
         Scenario scenario = vboard::DefaultScenario();
         scenario.memory.rtc = {2031, 7, 9, 13, 45, 30, false};
         return scenario;
     },
     [](const Booted& boot) {
         const MemoryInitObservations& run = StandIn(boot);
         EXPECT_EQ(run.disagreements, std::vector<std::string>{});
         for (const auto& call : run.calls) {
             if (call.service == "GetRtcTime") {
                 // Only the year comes back as the call's result. That the service is called at
                 // all is checked by the DefaultBoard case.
                 EXPECT_EQ(call.result, 2031u);
             }
         }
     }},
    {"AModuleAtAnAddressBlock0DoesNotName",
     [] {
         // The explicit address 0xAC takes the place of the slot's usual one, which the other
         // cases leave as nullopt.
         return WithModules({{1, 0xAC, Image(vboard::DramType::Ddr4)}});
     },
     [](const Booted& boot) {
         // Block 0 sends the memory code to 0xA2 for slot 1, where nothing answers.
         const MemoryInitObservations& run = StandIn(boot);
         ASSERT_TRUE(run.spd[1].has_value());
         EXPECT_EQ(*run.spd[1], std::vector<uint8_t>(512, 0));
         EXPECT_EQ(run.disagreements, std::vector<std::string>{})
             << "the hardware agrees: nothing there";
     }},
};

class MemoryCodeBoot : public testing::TestWithParam<std::tuple<std::string, MemoryCodeCase>> {};

INSTANTIATE_TEST_SUITE_P(Cases, MemoryCodeBoot,
                         testing::Combine(testing::ValuesIn(BACKENDS), testing::ValuesIn(CASES)),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores here, so the
                             // case names must keep to them. A full name looks like
                             // image_DefaultBoard.
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(MemoryCodeBoot, CallsTheServicesAndAgreesWithTheHardware) {
    const auto& [backend, c] = GetParam();
    const Scenario scenario = c.scenario();
    const Booted boot = BootScenario(backend, scenario);
    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});
    ASSERT_TRUE(boot.record.memoryInit.has_value());
    c.check(boot);
    // Only the image run needs the second boot; for the host backend it would compare the host
    // build with itself.
    if (backend == "image") {
        // Call for call the host build gives the same results.
        const Booted host = BootOnHost(scenario);
        const MemoryInitObservations& image = StandIn(boot);
        const MemoryInitObservations& onHost = StandIn(host);
        // The loop indexes both lists with the same i, so a difference in length has to stop the
        // test here.
        ASSERT_EQ(image.calls.size(), onHost.calls.size());
        for (size_t i = 0; i < image.calls.size(); ++i) {
            // Checking the name along with the result shows whether the order of calls split or
            // only a returned value.
            EXPECT_EQ(image.calls[i].service, onHost.calls[i].service) << i;
            EXPECT_EQ(image.calls[i].result, onHost.calls[i].result)
                << i << " " << image.calls[i].service;
        }
        EXPECT_EQ(image.spd, onHost.spd);
        EXPECT_EQ(image.checkpoints, onHost.checkpoints);
        EXPECT_EQ(image.disagreements, onHost.disagreements);
    }
}

} // namespace
