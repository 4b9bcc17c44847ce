// Where the backend answers instructions itself: every encoding of RDMSR, WRMSR, RDTSC, the CR4
// moves, RDRAND and GETSEC, and nothing else.
#include "image/EmulatedSites.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace vboard {
namespace {

using Site = std::tuple<uint32_t, EmulatedOp, unsigned, unsigned>;

std::vector<Site> Sites(std::vector<uint8_t> code) {
    std::vector<Site> sites;
    for (const EmulatedSite& site : FindEmulatedSites(code, 0x1000)) {
        sites.emplace_back(site.address, site.op, site.length, site.gpr);
    }
    return sites;
}

TEST(EmulatedSites, FindsEachAnsweredInstruction) {
    EXPECT_EQ(Sites({0x0F, 0x32}), (std::vector<Site>{{0x1000, EmulatedOp::ReadMsr, 2, 0}}));
    EXPECT_EQ(Sites({0x90, 0x0F, 0x30}), (std::vector<Site>{{0x1001, EmulatedOp::WriteMsr, 2, 0}}));
    EXPECT_EQ(Sites({0x0F, 0x31, 0xC3}), (std::vector<Site>{{0x1000, EmulatedOp::ReadTsc, 2, 0}}));
    // mov eax, cr4 / mov cr4, esi
    EXPECT_EQ(Sites({0x0F, 0x20, 0xE0}), (std::vector<Site>{{0x1000, EmulatedOp::ReadCr4, 3, 0}}));
    EXPECT_EQ(Sites({0x0F, 0x22, 0xE6}), (std::vector<Site>{{0x1000, EmulatedOp::WriteCr4, 3, 6}}));
}

TEST(EmulatedSites, IgnoresOtherControlRegistersAndCutOffEncodings) {
    EXPECT_TRUE(Sites({0x0F, 0x20, 0xC0}).empty()) << "mov eax, cr0";
    EXPECT_TRUE(Sites({0x0F, 0x22, 0xD8}).empty()) << "mov cr3, eax";
    EXPECT_TRUE(Sites({0x0F, 0x20}).empty()) << "no ModR/M byte";
    EXPECT_TRUE(Sites({0x0F}).empty());
    EXPECT_TRUE(Sites({0x0F, 0xA2}).empty()) << "cpuid has a hook of its own";
    EXPECT_TRUE(Sites({0x0F, 0xC7, 0x0E}).empty()) << "cmpxchg8b [esi]";
    EXPECT_TRUE(Sites({0x0F, 0xC7, 0xF8}).empty()) << "rdseed eax";
}

// The scan does not decode: bytes inside another instruction are candidates too (their hook
// never fires, since no instruction starts there).
TEST(EmulatedSites, ReportsEncodingsInsideOtherInstructions) {
    EXPECT_EQ(Sites({0xB8, 0x0F, 0x31, 0x00, 0x00}),
              (std::vector<Site>{{0x1001, EmulatedOp::ReadTsc, 2, 0}}));
}

} // namespace
} // namespace vboard
