// RandomNumber32, the memory code's random-number service: it retries a generator that has run
// dry, a bounded number of times without a stall, and answers 0 once the bound is spent.
#include "PoweredBoard.h"
#include "core/HwAccess.h"

#include <gtest/gtest.h>

namespace {

// The attempts the service makes before it gives up.
constexpr uint32_t ATTEMPTS = 0x800000;

uint32_t FirstValueOfTheGenerator() {
    PoweredBoard powered;
    return RandomNumber32();
}

TEST(RandomNumber32, RetriesADryGeneratorUpToItsBoundThenAnswersZero) {
    const uint32_t first = FirstValueOfTheGenerator();
    ASSERT_NE(first, 0u);
    struct Case {
        uint32_t failures;
        uint32_t value;
    };
    const Case cases[] = {{1, first}, {ATTEMPTS - 1, first}, {ATTEMPTS, 0}};
    for (const Case& c : cases) {
        PoweredBoard powered;
        powered.board.bus().SetRdRandFailures(c.failures);
        const uint64_t startNs = powered.board.clock().Now();
        EXPECT_EQ(RandomNumber32(), c.value) << c.failures << " failures";
        EXPECT_EQ(powered.board.clock().Now(), startNs) << "no stall between the attempts";
        if (c.value == 0) {
            EXPECT_EQ(RandomNumber32(), first) << "the generator refilled: the next call has it";
        }
    }
}

} // namespace
