/*
 * Finds x87 instructions that load or store a 64-bit integer in memory, and records each one's
 * address, direction and decoded operand. Every byte offset is tried without following instruction
 * boundaries, so a site is a candidate that may lie inside another instruction or in data.
 */
#include "image/WideAccessSites.h"

#include <cstring>

namespace vboard {
namespace {

constexpr uint8_t OPCODE_X87_DF = 0xDF;
constexpr uint8_t DF_FILD_M64 = 5;
constexpr uint8_t DF_FISTP_M64 = 7;
constexpr uint8_t MOD_REGISTER = 3;
constexpr uint8_t RM_SIB = 4;
constexpr uint8_t RM_DISP32 = 5;
constexpr uint8_t SIB_NO_INDEX = 4;
constexpr uint8_t SIB_NO_BASE = 5;

// The operand of the ModR/M byte at `modrm`; none when its bytes run past the code.
std::optional<MemoryOperand> DecodeOperand(std::span<const uint8_t> code, size_t modrm) {
    const uint8_t mod = code[modrm] >> 6;
    const uint8_t rm = code[modrm] & 7;
    MemoryOperand operand;
    size_t next = modrm + 1;
    bool noBase = false;
    if (rm == RM_SIB) {
        if (next >= code.size()) {
            return std::nullopt;
        }
        const uint8_t sib = code[next++];
        const uint8_t index = (sib >> 3) & 7;
        if (index != SIB_NO_INDEX) {
            operand.index = index;
            operand.scale = static_cast<uint8_t>(1u << (sib >> 6));
        }
        // Base 5 means EBP except with mod 0, where a 32-bit displacement takes its place.
        noBase = mod == 0 && (sib & 7) == SIB_NO_BASE;
        if (!noBase) {
            operand.base = sib & 7;
        }
    } else if (mod == 0 && rm == RM_DISP32) {
        noBase = true;
    } else {
        operand.base = rm;
    }
    // DF 6C 24 08 has mod 1 and a SIB byte naming ESP without an index, so one displacement byte
    // follows: [esp+8].
    const size_t displacement = mod == 1 ? 1 : (mod == 2 || noBase) ? 4 : 0;
    if (next + displacement > code.size()) {
        return std::nullopt;
    }
    if (displacement == 1) {
        // Sign-extended, so 0xF8 becomes 0xFFFFFFF8 and adding it subtracts 8.
        operand.displacement =
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(code[next])));
    } else if (displacement == 4) {
        std::memcpy(&operand.displacement, &code[next], 4);
    }
    return operand;
}

} // namespace

std::vector<WideAccessSite> FindWideAccessSites(std::span<const uint8_t> code, uint32_t address) {
    std::vector<WideAccessSite> sites;
    // Leaves room for the ModR/M byte that DecodeOperand reads unchecked; empty code gives no
    // sites.
    for (size_t at = 0; at + 1 < code.size(); ++at) {
        if (code[at] != OPCODE_X87_DF || (code[at + 1] >> 6) == MOD_REGISTER) {
            continue;
        }
        const uint8_t reg = (code[at + 1] >> 3) & 7;
        if (reg != DF_FILD_M64 && reg != DF_FISTP_M64) {
            continue;
        }
        if (const auto operand = DecodeOperand(code, at + 1)) {
            sites.push_back({address + static_cast<uint32_t>(at), reg == DF_FISTP_M64, *operand});
        }
    }
    return sites;
}

} // namespace vboard
