// Comparing two boots: two boots of one scenario agree, and a boot changed in one place (a HOB
// byte, a trace record, a PPI's interface, the virtual time, the memory policy's pool pointer)
// is told apart by a line naming that place.
#include "compare/BootComparison.h"
#include "scenario/SameBoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

TEST(BootComparison, TheBackendsAgreeOnTheDefaultBoard) {
    const vboard::Scenario scenario = vboard::DefaultScenario();
    EXPECT_THAT(vboard::BootDifferences(BootOnImage(scenario, vboard::MODULE_XIP_BASES[0]),
                                        BootOnHost(scenario)),
                IsEmpty());
}

// `difference` is a part of the text expected in the first line reported, not the whole line.
struct Tamper {
    const char* name;
    std::function<void(Booted&)> change;
    const char* difference;
};

TEST(BootComparison, EachChangeIsNamed) {
    const Booted host = BootOnHost(vboard::DefaultScenario());
    const Tamper cases[] = {
        {"HobByte", [](Booted& b) { b.record.hobs.back().data.at(0) ^= 1; }, "HOB "},
        {"TraceValue",
         [](Booted& b) {
             b.trace.at(10).value ^= 1;
             b.digest ^= 1;
         },
         "first difference at trace record 10"},
        {"PpiInterface",
         [](Booted& b) {
             // Copied before it is replaced: a new function that called b.normalise itself would
             // recurse without end. The added mark makes equal addresses normalise to different
             // names.
             const auto names = b.normalise;
             b.normalise = [names](uint32_t address) { return names(address) + "'"; };
         },
         "PPI 0"},
        {"VirtualTime", [](Booted& b) { b.record.virtualTimeNs += 1; }, "virtual time"},
        {"MemoryPolicyPoolPointer",
         [](Booted& b) {
             // Flips bit 2 of the pointer's lowest byte, so it moves by 4 bytes.
             b.record.memory.policy->bytes.at(offsetof(MemoryPolicyRecord, Block5.SpdData)) ^= 4;
         },
         "memory policy: pool pointer"},
    };
    for (const Tamper& tamper : cases) {
        SCOPED_TRACE(tamper.name);
        // A fresh copy for each case keeps one change from leaking into the next.
        Booted changed = host;
        tamper.change(changed);
        const std::vector<std::string> differences = vboard::BootDifferences(changed, host);
        // Stops here when nothing was reported, because front() on an empty vector is undefined.
        ASSERT_FALSE(differences.empty());
        EXPECT_THAT(differences.front(), HasSubstr(tamper.difference));
    }
}

// ElementsAre with one matcher demands exactly one line, so a shorter list must not also be
// reported element by element. The changed boot is passed first, hence its smaller count comes
// first: with 12 HOBs on the host the text is "HOBs: 11 against 12".
TEST(BootComparison, ListsOfOtherLengthsAreOneDifference) {
    const Booted host = BootOnHost(vboard::DefaultScenario());
    Booted changed = host;
    changed.record.hobs.pop_back();
    EXPECT_THAT(vboard::BootDifferences(changed, host),
                ElementsAre(HasSubstr("HOBs: " + std::to_string(host.record.hobs.size() - 1) +
                                      " against " + std::to_string(host.record.hobs.size()))));
}

} // namespace
