/*
 * Turns the recorded memory policy into a text section: a record line, the block directory, the
 * service table and the buffers. MemoryPolicySection sets the order, and prints the last two only
 * when the offset of block 5 is known, because both hang on that block. Numbers inside the policy
 * are picked out of its raw bytes by Word, while the buffers come as byte lists of their own. The
 * override gate's line closes the section with or without a policy.
 */
#include "MemoryText.h"

#include "TextForms.h"

#include <cstring>
#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::MEMORY_CALLBACKS_OFFSET;
using vboard::MEMORY_DQ_BYTE_MAP_SIZE;
using vboard::MEMORY_DQS_MAP_SIZE;
using vboard::MEMORY_POLICY_BLOCK_BYTES;
using vboard::MEMORY_POLICY_BLOCK_COUNT;
using vboard::MEMORY_POLICY_BLOCK_OFFSETS;
using vboard::MEMORY_POLICY_MAX_BLOCKS;
using vboard::MEMORY_POLICY_REVISION;
using vboard::MEMORY_RCOMP_SIZE;
using vboard::MemoryBufferObservation;
using vboard::MemoryObservations;
using vboard::MemoryPolicyObservation;
using vboard::OverrideGateCall;

namespace {

// A buffer's lines sit below its entry, and its dump below them.
constexpr std::string_view DEEPER = "    ";
constexpr std::string_view BUFFER_INDENT = "      ";
constexpr std::string_view DUMP_INDENT = "        ";
constexpr uint32_t SPD_AREA_SIZE = 512;

// Copies a field of 1, 2 or 4 bytes into value. Starting from 0 keeps the upper bytes clear for
// narrow fields on a little-endian host, and 0 is also the result when the length test fails. The
// width must not exceed 4, the size of value.
uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width) {
    uint32_t value = 0;
    if (offset + width <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, width);
    }
    return value;
}

void BlockDirectory(std::ostream& out, const MemoryPolicyObservation& policy) {
    const std::vector<uint8_t>& bytes = policy.bytes;
    const uint32_t count = Word(bytes, MEMORY_POLICY_BLOCK_COUNT, 1);
    out << Labelled(INDENT, "block directory",
                    std::to_string(count) + " blocks, " +
                        std::to_string(Word(bytes, MEMORY_POLICY_BLOCK_BYTES, 4)) +
                        " bytes of blocks");
    // The count is a byte taken from the record and can be as high as 255, so the second condition
    // stops at the number of offsets the header has room for. The line above still shows the count
    // as recorded.
    for (uint32_t i = 0; i < count && i < MEMORY_POLICY_MAX_BLOCKS; ++i) {
        // Offsets are 4 bytes apart, so the one for i = 2 is read 8 bytes into the array. The
        // block it leads to opens with three 16-bit fields: id at +0, revision at +2, size at +4.
        const uint32_t offset = Word(bytes, MEMORY_POLICY_BLOCK_OFFSETS + 4 * i, 4);
        out << Labelled(DEEPER, "block " + std::to_string(Word(bytes, offset, 2)),
                        "at " + std::to_string(offset) + " (" + Hex(offset, 3) + "), revision " +
                            std::to_string(Word(bytes, offset + 2, 2)) + ", " +
                            std::to_string(Word(bytes, offset + 4, 2)) + " bytes");
    }
}

// The caller must have checked that callbacksBlock holds a value, as MemoryPolicySection does.
void ServiceTable(std::ostream& out, const MemoryPolicyObservation& policy) {
    const uint32_t block = *policy.callbacksBlock;
    out << Labelled(INDENT, "service table",
                    std::to_string(policy.callbackNames.size()) + " entries from block 5 +0x08");
    for (uint32_t i = 0; i < policy.callbackNames.size(); ++i) {
        // The position is kept relative to block 5, since that is what the label shows; the
        // block's own offset is added only for the read. With the table at +0x08, entry 3 lies at
        // 8 + 12 = 0x14.
        const uint32_t at = MEMORY_CALLBACKS_OFFSET + 4 * i;
        const uint32_t address = Word(policy.bytes, block + at, 4);
        const std::string& name = policy.callbackNames[i];
        // An entry without a name is told apart by its address: 0 prints "none", any other value
        // "not module code". The address follows in brackets either way.
        out << Labelled(
            DEEPER, "+" + Hex(at, 2),
            (name.empty() ? std::string(address == 0 ? "none" : "not module code") : name) + "  [" +
                Hex(address, 8) + "]");
    }
}

// Address 0 means that no buffer was set. A non-zero address with no data still prints, as 0
// bytes.
void Buffer(std::ostream& out, std::string_view name, const MemoryBufferObservation& buffer) {
    if (buffer.address == 0) {
        out << Labelled(DEEPER, name, "none");
        return;
    }
    out << Labelled(DEEPER, name,
                    Hex(buffer.address, 8) + ", " + std::to_string(buffer.data.size()) + " bytes");
}

// Each SPD area up to its last non-zero byte.
void SpdAreas(std::ostream& out, const MemoryBufferObservation& spd) {
    for (uint32_t area = 0; area * SPD_AREA_SIZE < spd.data.size(); ++area) {
        const auto bytes = std::span(spd.data).subspan(area * SPD_AREA_SIZE, SPD_AREA_SIZE);
        // Trimming walks back from the end, so zeros between data bytes survive: if the last
        // non-zero byte has index 255, used becomes 256. An area of zeros ends at 0.
        size_t used = bytes.size();
        while (used > 0 && bytes[used - 1] == 0) {
            --used;
        }
        out << Labelled(BUFFER_INDENT, "area " + std::to_string(area),
                        used == 0 ? "all zero" : std::to_string(used) + " bytes, then zero to 512");
        out << HexDump(bytes.first(used), DUMP_INDENT, SPD_AREA_SIZE);
    }
}

// Each pair is low byte first: 0x2C, 0x01 gives 44 + 256 = 300. Testing i + 1 skips an odd last
// byte and, unlike size() - 1, cannot wrap on an empty span.
std::string U16List(std::span<const uint8_t> bytes) {
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += (text.empty() ? "" : ", ") + std::to_string(bytes[i] | bytes[i + 1] << 8);
    }
    return text;
}

void Buffers(std::ostream& out, const MemoryPolicyObservation& policy) {
    out << INDENT << "buffers\n";
    Buffer(out, "SpdData", policy.spdData);
    SpdAreas(out, policy.spdData);
    Buffer(out, "DqByteMap", policy.dqByteMap);
    out << HexDump(policy.dqByteMap.data, DUMP_INDENT, MEMORY_DQ_BYTE_MAP_SIZE);
    Buffer(out, "DqsMap", policy.dqsMap);
    out << HexDump(policy.dqsMap.data, DUMP_INDENT, MEMORY_DQS_MAP_SIZE);
    Buffer(out, "Rcomp", policy.rcomp);
    // The split holds only for the exact size: the first 6 bytes are three 16-bit resistors and
    // the rest are the targets.
    if (policy.rcomp.data.size() == MEMORY_RCOMP_SIZE) {
        const auto rcomp = std::span<const uint8_t>(policy.rcomp.data);
        out << Labelled(BUFFER_INDENT, "RcompResistors", U16List(rcomp.first(6)));
        out << Labelled(BUFFER_INDENT, "RcompTargets", U16List(rcomp.subspan(6)));
    }
}

void OverrideGate(std::ostream& out, const MemoryObservations& memory) {
    if (!memory.overrideGatePresent) {
        out << Labelled(INDENT, "override gate", "absent");
        return;
    }
    std::string calls;
    for (const OverrideGateCall& call : memory.overrideGate) {
        calls += calls.empty() ? "" : ", ";
        // The value means different things by kind: the argument passed to a start call, or the
        // answer a blocked query returned.
        calls += call.kind == OverrideGateCall::Kind::Start
                     ? "OverrideGateStart(" + std::to_string(call.value) + ")"
                     : "OverrideGateBlocked() = " + Hex(call.value, 2);
    }
    out << Labelled(INDENT, "override gate", calls.empty() ? "present, not called" : calls);
}

} // namespace

void MemoryPolicySection(std::ostream& out, const BootRecord& boot) {
    out << "Memory policy\n";
    if (!boot.memory.policy) {
        out << INDENT << "not installed\n";
        // The gate's calls are stored beside the policy and not inside it, so they can be reported
        // without one.
        OverrideGate(out, boot.memory);
        return;
    }
    const MemoryPolicyObservation& policy = *boot.memory.policy;
    out << Labelled(INDENT, "record",
                    Hex(policy.address, 8) + ", " + std::to_string(policy.bytes.size()) +
                        " bytes, revision " +
                        std::to_string(Word(policy.bytes, MEMORY_POLICY_REVISION, 1)));
    BlockDirectory(out, policy);
    if (policy.callbacksBlock) {
        ServiceTable(out, policy);
        Buffers(out, policy);
    } else {
        out << Labelled(INDENT, "service table", "no block 5");
    }
    OverrideGate(out, boot.memory);
}

} // namespace sim
