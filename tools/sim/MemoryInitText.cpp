/*
 * Prints the memory-code part of a boot record as an indented text section, or a single "did not
 * run" line when the record holds no run. MemoryInitSection writes the service calls, checkpoints
 * and SPD images itself, then hands the SMBus list to Transactions, which folds runs of one-byte
 * reads into one line with a dump. The small formatters above them only return strings. The record
 * is read and never changed.
 */
#include "MemoryInitText.h"

#include "TextForms.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

using vboard::BootRecord;
using vboard::MemoryInitObservations;
using vboard::MemoryServiceCall;
using vboard::SmbusTransaction;

namespace {

constexpr std::string_view DEEPER = "    ";

constexpr size_t SPD_DUMP_LIMIT = 512;

// An empty list becomes "none", so the label is not left without a value. The space goes in front
// of a code only once text holds something, which avoids a leading blank.
std::string Join(const std::vector<uint16_t>& codes) {
    std::string text;
    for (const uint16_t code : codes) {
        text += (text.empty() ? "" : " ") + Hex(code, 4);
    }
    return text.empty() ? "none" : text;
}

// Protocols without a case keep their number: 7 prints as "command 7".
std::string ProtocolName(const SmbusTransaction& transaction) {
    switch (transaction.protocol) {
    case 2:
        return "byte data";
    case 3:
        return "word data";
    case 6:
        return "I2C read";
    default:
        return "command " + std::to_string(transaction.protocol);
    }
}

// The result brings its own leading comma, so a caller can append it without a test: no bytes
// gives an empty string and leaves no stray separator.
std::string Bytes(std::string_view what, const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        text += " " + Hex(byte, 2);
    }
    return bytes.empty() ? "" : ", " + std::string(what) + text;
}

// The order of the tests decides what shows when several flags are set: a hung transaction reads
// "never completed" even if it was not acknowledged either, and a PEC error shows only on an
// acknowledged one.
std::string Outcome(const SmbusTransaction& t) {
    return t.hung            ? "never completed"
           : !t.acknowledged ? "not acknowledged"
           : t.crcError      ? "PEC wrong"
                             : "done";
}

// A byte read that continues a run of reads: same target, protocol and outcome, and the next
// command byte.
bool ContinuesRun(const SmbusTransaction& previous, const SmbusTransaction& t) {
    // The folded line has no room for written bytes or a PEC note, and its dump takes one byte per
    // transaction, so anything else must stay on a line of its own.
    const auto single = [](const SmbusTransaction& x) {
        return x.bytesWritten.empty() && x.bytesRead.size() == 1 && !x.pec;
    };
    // A repeated command also continues the run. The cast wraps at eight bits, so 0xFF is followed
    // by 0x00.
    return single(previous) && single(t) && previous.address == t.address &&
           previous.protocol == t.protocol && Outcome(previous) == Outcome(t) &&
           (t.command == previous.command ||
            t.command == static_cast<uint8_t>(previous.command + 1));
}

// One line per transaction, a run of byte reads from one device as one line with its bytes.
void Transactions(std::ostream& out, const std::vector<SmbusTransaction>& transactions) {
    out << Labelled(INDENT, "SMBus", std::to_string(transactions.size()) + " transactions");
    for (size_t first = 0; first < transactions.size();) {
        size_t end = first + 1;
        // Each transaction is compared with its direct predecessor and not with the first of the
        // run, which lets the command climb: 0x10, 0x11, 0x12 form one run.
        while (end < transactions.size() &&
               ContinuesRun(transactions[end - 1], transactions[end])) {
            ++end;
        }
        const SmbusTransaction& t = transactions[first];
        // Labels count from 1 and end is exclusive, so first = 4 and end = 7 print as "5-7".
        const std::string label = end - first == 1
                                      ? std::to_string(first + 1)
                                      : std::to_string(first + 1) + "-" + std::to_string(end);
        if (end - first == 1) {
            out << Labelled(DEEPER, label,
                            ProtocolName(t) + (t.pec ? " with PEC" : "") + " at " +
                                Hex(t.address, 2) + ", command " + Hex(t.command, 2) +
                                Bytes("wrote", t.bytesWritten) + Bytes("read", t.bytesRead) + ": " +
                                Outcome(t));
        } else {
            std::vector<uint8_t> bytes;
            for (size_t k = first; k < end; ++k) {
                // Index 0 exists because every member of a run passed the one-byte test in
                // ContinuesRun.
                bytes.push_back(transactions[k].bytesRead[0]);
            }
            out << Labelled(DEEPER, label,
                            ProtocolName(t) + " reads at " + Hex(t.address, 2) + ", commands " +
                                Hex(t.command, 2) + ".." + Hex(transactions[end - 1].command, 2) +
                                ": " + Outcome(t));
            out << HexDump(bytes, std::string(DEEPER) + std::string(INDENT), bytes.size());
        }
        first = end;
    }
}

} // namespace

void MemoryInitSection(std::ostream& out, const BootRecord& boot) {
    out << "Memory code\n";
    if (!boot.memoryInit) {
        out << Labelled(INDENT, "run", "did not run");
        return;
    }
    const MemoryInitObservations& run = *boot.memoryInit;
    // The map's size gives the number of different services: calls to A, B and A print as 3 calls
    // of 2 services.
    std::map<std::string, size_t> counts;
    for (const MemoryServiceCall& call : run.calls) {
        ++counts[call.service];
    }
    out << Labelled(INDENT, "services",
                    std::to_string(run.calls.size()) + " calls of " +
                        std::to_string(counts.size()) + " services");
    for (size_t i = 0; i < run.calls.size(); ++i) {
        const MemoryServiceCall& call = run.calls[i];
        out << Labelled(DEEPER, std::to_string(i + 1),
                        call.service + (call.result ? " -> " + Hex(*call.result, 1) : ""));
    }
    out << Labelled(INDENT, "checkpoints", Join(run.checkpoints));
    for (size_t slot = 0; slot < run.spd.size(); ++slot) {
        const std::string label = "SPD slot " + std::to_string(slot);
        // An empty slot still gets its line, so the slot numbers in the report stay complete.
        if (!run.spd[slot]) {
            out << Labelled(INDENT, label, "empty");
            continue;
        }
        out << Labelled(INDENT, label, "the buffer after the mode-1 read");
        out << HexDump(*run.spd[slot], DEEPER, SPD_DUMP_LIMIT);
    }
    Transactions(out, run.smbus);
    out << Labelled(INDENT, "permanent memory",
                    run.wouldHandOverMemory ? "would be handed to the foundation here"
                                            : "not reached");
    out << Labelled(INDENT, "disagreements",
                    run.disagreements.empty() ? "none" : std::to_string(run.disagreements.size()));
    for (const std::string& text : run.disagreements) {
        out << DEEPER << text << "\n";
    }
}

} // namespace sim
