// Where the backend announces a 64-bit access: every FILD m64 and FISTP m64, with its memory
// operand decoded as the processor forms the address, and no other x87 instruction.
#include "image/WideAccessSites.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

namespace vboard {
namespace {

// Register numbers as ModRM and SIB bytes encode them.
constexpr uint8_t EAX = 0, ECX = 1, ESP = 4, EBP = 5, ESI = 6;

using Site =
    std::tuple<uint32_t, bool, std::optional<uint8_t>, std::optional<uint8_t>, unsigned, uint32_t>;

// Flattens each site into a tuple so that one comparison covers every field. The code is placed at
// 0x1000, which is therefore the address of a site at its first byte.
std::vector<Site> Sites(std::vector<uint8_t> code) {
    std::vector<Site> sites;
    for (const WideAccessSite& site : FindWideAccessSites(code, 0x1000)) {
        const MemoryOperand& operand = site.operand;
        sites.emplace_back(site.address, site.store, operand.base, operand.index, operand.scale,
                           operand.displacement);
    }
    return sites;
}

struct Encoding {
    const char* text;
    std::vector<uint8_t> code;
    Site site;
};

TEST(WideAccessSites, DecodesEachOperandForm) {
    // DF with ModRM reg field 5 loads and with 7 stores: 0x28 is mod 0, reg 5, rm 0, a load from
    // [eax]. An rm of 4 brings in a SIB byte, where index 4 means none; 0x8E there is scale 4,
    // index ECX, base ESI. With mod 0, a base of 5 means no base but a 32-bit displacement. Byte
    // displacements are sign-extended, so F8 becomes 0xFFFFFFF8.
    const Encoding encodings[] = {
        {"fild qword [eax]", {0xDF, 0x28}, {0x1000, false, EAX, std::nullopt, 1, 0}},
        {"fistp qword [esi]", {0xDF, 0x3E}, {0x1000, true, ESI, std::nullopt, 1, 0}},
        {"fild qword [esp+8]", {0xDF, 0x6C, 0x24, 0x08}, {0x1000, false, ESP, std::nullopt, 1, 8}},
        {"fistp qword [ebp-8]",
         {0xDF, 0x7D, 0xF8},
         {0x1000, true, EBP, std::nullopt, 1, 0xFFFFFFF8}},
        {"fistp qword [0xFED40010]",
         {0xDF, 0x3D, 0x10, 0x00, 0xD4, 0xFE},
         {0x1000, true, std::nullopt, std::nullopt, 1, 0xFED40010}},
        {"fild qword [esi+ecx*4]", {0xDF, 0x2C, 0x8E}, {0x1000, false, ESI, ECX, 4, 0}},
        {"fild qword [ecx*8+0x100]",
         {0xDF, 0x2C, 0xCD, 0x00, 0x01, 0x00, 0x00},
         {0x1000, false, std::nullopt, ECX, 8, 0x100}},
        {"fistp qword [eax+0x12345678]",
         {0xDF, 0xB8, 0x78, 0x56, 0x34, 0x12},
         {0x1000, true, EAX, std::nullopt, 1, 0x12345678}},
    };
    for (const Encoding& encoding : encodings) {
        // Expecting a one-element list also proves that no later byte of the encoding is taken for
        // a second site.
        EXPECT_EQ(Sites(encoding.code), std::vector<Site>{encoding.site}) << encoding.text;
    }
}

TEST(WideAccessSites, IgnoresOtherX87InstructionsAndCutOffEncodings) {
    // 0xE0 has mod 3, which names a register rather than memory, so the opcode byte alone cannot
    // decide.
    EXPECT_TRUE(Sites({0xDF, 0xE0}).empty()) << "fnstsw ax";
    EXPECT_TRUE(Sites({0xDF, 0x00}).empty()) << "fild word [eax]";
    EXPECT_TRUE(Sites({0xDB, 0x28}).empty()) << "fld tword [eax]";
    EXPECT_TRUE(Sites({0xDF, 0x6C, 0x24}).empty()) << "displacement cut off";
    EXPECT_TRUE(Sites({0xDF, 0x2C}).empty()) << "SIB byte cut off";
    EXPECT_TRUE(Sites({0xDF}).empty());
}

} // namespace
} // namespace vboard
