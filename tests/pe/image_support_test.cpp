// The image's own compiler support and 64-bit device access, run where they run in the firmware:
// in the fixture image moved to an XIP base, under Unicorn.
#include "BaseRelocations.h"
#include "PeImage.h"
#include "pe/FixtureMachine.h"
#include "pe/PeTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// The parameter is the base the fixture image is moved to before the machine receives it.
// GoogleTest constructs a new object for each test, so each has its own machine_.
class ImageSupportTest : public testing::TestWithParam<uint32_t> {
protected:
    ImageSupportTest()
        : machine_(pe::Rebase(pe::ParseImage(LoadGoodImage(GoodImage::LldFixture)), GetParam())) {}

    // Packs the operands into a request and returns the one the machine hands back, whose Result
    // the tests read. Operands an operation doesn't need stay 0.
    FixtureRequest Run(FixtureOperation operation, uint32_t address, uint64_t a, uint64_t b = 0,
                       uint32_t source = 0, uint32_t length = 0) {
        return machine_.Run({.Operation = operation,
                             .Address = address,
                             .Source = source,
                             .Length = length,
                             .A = a,
                             .B = b,
                             .Result = 0});
    }

    FixtureMachine machine_;
};

struct Division {
    uint64_t Dividend;
    uint64_t Divisor;
};

// Divisors below and above 2^32, a dividend below its divisor, and the extremes.
constexpr Division DIVISIONS[] = {
    {100, 7},
    {0xFFFFFFFFFFFFFFFF, 1},
    {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFF},
    {0x123456789ABCDEF0, 0x100000000},
    {0xFEDCBA9876543210, 0x123456789},
    {5, 0x100000001},
    {0x8000000000000000, 0x7FFFFFFFFFFFFFFF},
    {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF},
};

TEST_P(ImageSupportTest, CompilerDivisionHelpersGiveQuotientAndRemainder) {
    for (const auto& [dividend, divisor] : DIVISIONS) {
        SCOPED_TRACE(testing::Message() << dividend << " / " << divisor);
        // The host's own division is the reference. For 0x123456789ABCDEF0 / 0x100000000 it gives
        // quotient 0x12345678 and remainder 0x9ABCDEF0; a divisor of zero can't be listed, as it
        // would be undefined here.
        EXPECT_EQ(Run(FIXTURE_DIVIDE, 0, dividend, divisor).Result, dividend / divisor);
        EXPECT_EQ(Run(FIXTURE_REMAINDER, 0, dividend, divisor).Result, dividend % divisor);
    }
}

TEST_P(ImageSupportTest, MmioRead64IsOneInstructionReadingBothHalvesAndWritingNothing) {
    const uint64_t value = Run(FIXTURE_READ64, FixtureMachine::MMIO_BASE + 8, 0).Result;

    const auto& mmio = machine_.Mmio();
    // Fatal, because the lines below index both records. Exactly two entries also rules out a
    // further access, such as a write.
    ASSERT_EQ(mmio.size(), 2u);
    EXPECT_EQ(mmio[0].Instruction, mmio[1].Instruction);
    // The instruction field is taken from the record itself, so this compares the rest: a read, at
    // offset 8, four bytes wide, with the expected pattern. The line above is what ties both
    // halves to one instruction.
    EXPECT_EQ(mmio[0],
              (MmioAccess{mmio[0].Instruction, false, 8, 4, FixtureMachine::MmioPattern(8)}));
    EXPECT_EQ(mmio[1],
              (MmioAccess{mmio[0].Instruction, false, 12, 4, FixtureMachine::MmioPattern(12)}));
    EXPECT_EQ(value,
              uint64_t{FixtureMachine::MmioPattern(12)} << 32 | FixtureMachine::MmioPattern(8));
}

// Values that a detour through a double would round, and the x87's integer-indefinite pattern.
TEST_P(ImageSupportTest, MmioWrite64IsOneInstructionWritingTheExactValueAndReadingNothing) {
    for (const uint64_t value : {0x8000000000000001ull, 0xFFFFFFFFFFFFFFFFull,
                                 0x8000000000000000ull, 0x0123456789ABCDEFull}) {
        SCOPED_TRACE(value);
        // The access log keeps growing across the loop, so the earlier count marks where this
        // round's accesses begin.
        const size_t before = machine_.Mmio().size();
        EXPECT_EQ(Run(FIXTURE_WRITE64, FixtureMachine::MMIO_BASE + 0x10, value).Result, value);

        const std::vector<MmioAccess> mmio(machine_.Mmio().begin() + before, machine_.Mmio().end());
        ASSERT_EQ(mmio.size(), 2u);
        // The low half goes to the lower address, first: 0x0123456789ABCDEF puts 0x89ABCDEF at
        // 0x10 and 0x01234567 at 0x14.
        EXPECT_EQ(mmio[0], (MmioAccess{mmio[0].Instruction, true, 0x10, 4, value & 0xFFFFFFFF}));
        EXPECT_EQ(mmio[1], (MmioAccess{mmio[0].Instruction, true, 0x14, 4, value >> 32}));
    }
}

// The two 64-byte areas start 0x100 apart, so they don't overlap.
constexpr uint32_t SOURCE = FixtureMachine::RAM_BASE + 0x100;
constexpr uint32_t DESTINATION = FixtureMachine::RAM_BASE + 0x200;
constexpr uint32_t AREA = 64;

TEST_P(ImageSupportTest, MemcpyCopiesExactlyTheLength) {
    std::vector<uint8_t> source(AREA);
    // The source holds 1 to 64, none of which equals the 0xEE filler, so a copied byte can't be
    // mistaken for an untouched one.
    std::iota(source.begin(), source.end(), uint8_t{1});
    machine_.WriteRam(SOURCE, source);
    // 37 is no multiple of 4, so a copy by whole dwords alone would fall short or run over; 0 must
    // leave the area untouched.
    for (const uint32_t length : {37u, 1u, 0u}) {
        SCOPED_TRACE(length);
        // Refilled each round, or bytes from the longer copy before would still be there.
        machine_.WriteRam(DESTINATION, std::vector<uint8_t>(AREA, 0xEE));
        Run(FIXTURE_COPY, DESTINATION, 0, 0, SOURCE, length);

        std::vector<uint8_t> expected(AREA, 0xEE);
        std::copy_n(source.begin(), length, expected.begin());
        EXPECT_EQ(machine_.ReadRam(DESTINATION, AREA), expected);
    }
}

TEST_P(ImageSupportTest, MemsetFillsExactlyTheLengthWithTheLowByte) {
    for (const uint32_t length : {19u, 1u, 0u}) {
        SCOPED_TRACE(length);
        machine_.WriteRam(DESTINATION, std::vector<uint8_t>(AREA, 0xEE));
        // The upper bytes of the fill value are nonzero, so using more than the low byte 0x5A
        // would show.
        Run(FIXTURE_FILL, DESTINATION, 0x1234565A, 0, 0, length);

        std::vector<uint8_t> expected(AREA, 0xEE);
        std::fill_n(expected.begin(), length, uint8_t{0x5A});
        EXPECT_EQ(machine_.ReadRam(DESTINATION, AREA), expected);
    }
}

// Both bases are multiples of 32 but not of 4 KiB, their low twelve bits being 0x920, so the code
// runs away from page alignment.
INSTANTIATE_TEST_SUITE_P(XipBases, ImageSupportTest, testing::Values(0xFFD1A920u, 0xFFF2D920u),
                         [](const auto& info) { return pe::Hex(info.param).substr(2); });

} // namespace
