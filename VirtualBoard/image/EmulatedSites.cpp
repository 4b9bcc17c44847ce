/*
 * Scans raw code bytes for two-byte opcodes that start with 0F and records a site for each
 * instruction the board answers, with its length and register.
 */
#include "image/EmulatedSites.h"

namespace vboard {
namespace {

constexpr uint8_t TWO_BYTE_ESCAPE = 0x0F;
constexpr uint8_t OPCODE_WRMSR = 0x30;
constexpr uint8_t OPCODE_RDTSC = 0x31;
constexpr uint8_t OPCODE_RDMSR = 0x32;
constexpr uint8_t OPCODE_MOV_FROM_CR = 0x20;
constexpr uint8_t OPCODE_MOV_TO_CR = 0x22;
constexpr uint8_t OPCODE_GETSEC = 0x37;
constexpr uint8_t OPCODE_GROUP_9 = 0xC7;
constexpr uint8_t CONTROL_REGISTER_4 = 4;
constexpr uint8_t GROUP_9_RDRAND = 6;
constexpr uint8_t MOD_REGISTER = 3;

} // namespace

std::vector<EmulatedSite> FindEmulatedSites(std::span<const uint8_t> code, uint32_t address) {
    std::vector<EmulatedSite> sites;
    // Moves on by one byte even after a match, so overlapping candidates are found too. The bound
    // keeps the second opcode byte in range, and code shorter than 2 bytes gives no sites.
    for (size_t at = 0; at + 1 < code.size(); ++at) {
        if (code[at] != TWO_BYTE_ESCAPE) {
            continue;
        }
        const uint32_t site = address + static_cast<uint32_t>(at);
        switch (code[at + 1]) {
        case OPCODE_WRMSR:
            sites.push_back({site, EmulatedOp::WriteMsr, 2, 0});
            break;
        case OPCODE_RDTSC:
            sites.push_back({site, EmulatedOp::ReadTsc, 2, 0});
            break;
        case OPCODE_RDMSR:
            sites.push_back({site, EmulatedOp::ReadMsr, 2, 0});
            break;
        case OPCODE_GETSEC:
            sites.push_back({site, EmulatedOp::GetSec, 2, 0});
            break;
        case OPCODE_GROUP_9:
            // Group 9 with a register operand and reg field 6 is RDRAND.
            if (at + 2 < code.size() && (code[at + 2] >> 6) == MOD_REGISTER &&
                ((code[at + 2] >> 3) & 7) == GROUP_9_RDRAND) {
                sites.push_back(
                    {site, EmulatedOp::RdRand, 3, static_cast<uint8_t>(code[at + 2] & 7)});
            }
            break;
        case OPCODE_MOV_FROM_CR:
        case OPCODE_MOV_TO_CR:
            // The ModR/M reg field names the control register; r/m the general register.
            if (at + 2 < code.size() && ((code[at + 2] >> 3) & 7) == CONTROL_REGISTER_4) {
                sites.push_back(
                    {site,
                     code[at + 1] == OPCODE_MOV_TO_CR ? EmulatedOp::WriteCr4 : EmulatedOp::ReadCr4,
                     3, static_cast<uint8_t>(code[at + 2] & 7)});
            }
            break;
        default:
            break;
        }
    }
    return sites;
}

} // namespace vboard
