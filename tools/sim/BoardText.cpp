/*
 * Prints three text sections on the FRU reads, the board match and the console choice. Each
 * section derives the findings afresh from the boot record, so they share no state and can be
 * printed alone or in another order.
 */
#include "BoardText.h"

#include "BoardFindings.h"
#include "TextForms.h"

#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::PcdRecord;
using vboard::SuperIoWrite;

namespace {

// The fallback case is told apart by address, so the caller has to pass the table's own object and
// not a copy. The strap is shown masked: with the 0x3F named in the text, 0xC5 appears as 0x05.
std::string ConsoleCaseText(const ConsoleCase& selected, uint8_t strap) {
    const std::string which =
        &selected == &CONSOLE_CASE_OTHER ? "other" : std::to_string(selected.StrapCase);
    return which + " (strap AND 0x3F = " + Hex(strap & BOARD_STRAP_CONSOLE_MASK, 2) +
           "): ConsoleKind " + std::to_string(selected.Kind) + ", port value " +
           Hex(selected.PortValue, 4);
}

std::string_view WiringText(ConsoleWiring wiring) {
    switch (wiring) {
    case ConsoleWiring::None:
        return "none";
    case ConsoleWiring::ConsoleControl:
        return "port 0xA22 bit 2";
    case ConsoleWiring::SuperIo:
        return "Super I/O, port 0xA2E, port 0xA22 bit 2";
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return "?";
}

} // namespace

void FruEepromSection(std::ostream& out, const BootRecord& boot) {
    const BoardFindings findings = FindBoardFindings(boot);
    out << "FRU EEPROM (SMBus address 0x57, " << findings.fruReads.size() << " reads)\n";
    for (const FruRead& read : findings.fruReads) {
        out << Labelled(INDENT, "offset " + Hex(read.offset, 2),
                        read.acknowledged ? HexBytes(read.bytes) : "not acknowledged");
    }
    // The line appears only when busy reads were recorded, which keeps it out of the report of an
    // ordinary boot.
    if (boot.board.smbusStuckReads > 0) {
        out << Labelled(INDENT, "controller stuck",
                        std::to_string(boot.board.smbusStuckReads) +
                            " host status reads found it busy");
    }
    out << Labelled(INDENT, "product name",
                    findings.productName ? "\"" + NameText(*findings.productName) + "\""
                                         : "not read");
}

void BoardIdentificationSection(std::ostream& out, const BootRecord& boot) {
    const BoardFindings findings = FindBoardFindings(boot);
    out << "Board identification\n";
    // Without a match there is no row to dereference, so the section gives the reason, names the
    // default board and ends here.
    if (findings.matched == nullptr) {
        out << Labelled(INDENT, "matched row", "none: " + findings.unmatchedReason);
        out << Labelled(INDENT, "board", "the default board");
        return;
    }
    const BoardNameRow& row = *findings.matched;
    out << Labelled(INDENT, "matched row",
                    std::to_string(findings.matchedRow) + " \"" +
                        std::string(row.Name, row.Length) + "\": BoardId " + Hex(row.BoardId, 4) +
                        ", BoardSku " + std::to_string(row.BoardSku));
}

void ConsoleSelectionSection(std::ostream& out, const BootRecord& boot) {
    const BoardFindings findings = FindBoardFindings(boot);
    out << "Console selection\n";
    out << Labelled(INDENT, "strap",
                    Hex(boot.board.strap, 2) + ", read " + std::to_string(boot.board.strapReads) +
                        " times");
    out << Labelled(INDENT, "console case",
                    ConsoleCaseText(*findings.consoleCase, boot.board.strap));
    // The wiring belongs to the selected case, while the Super I/O and port lines below show what
    // the board recorded, so the two can be compared.
    out << Labelled(INDENT, "wiring", WiringText(findings.consoleCase->Wiring));
    for (const SuperIoWrite& write : boot.board.superIoWrites) {
        out << Labelled(INDENT, "Super I/O",
                        "logical device " + Hex(write.logicalDevice, 2) + ", register " +
                            Hex(write.index, 2) + " = " + Hex(write.value, 2));
    }
    out << Labelled(INDENT, "port 0xA22", Hex(boot.board.consoleControl, 2));
    out << Labelled(INDENT, "port 0xA2E", Hex(boot.board.consoleConfig, 2));
    // The loop runs through all the calls without stopping, so the last value set for the token is
    // the one printed. The initial text remains when no call used it.
    std::string pcd = "not set";
    for (const PcdRecord& call : boot.pcd) {
        if (call.token == CONSOLE_PCD_TOKEN) {
            pcd = Hex(call.value, 4);
        }
    }
    out << Labelled(INDENT, "PCD token 6", pcd);
}

} // namespace sim
