/*
 * Writes one boot record as a text report. WriteTextReport runs the functions in SECTIONS from top
 * to bottom, each printing its part of the same read-only BootRecord to the stream, with a blank
 * line between them. The sections defined here share a few helpers: Empty handles a list with no
 * entries, Line prints label and value, and NumberColumn starts a numbered row. Records takes the
 * longest path, from KnownRecords through FindRecord and RecordRows to RowText.
 */
#include "TextReport.h"

#include "AuditText.h"
#include "BoardText.h"
#include "DefaultStoreText.h"
#include "DegradedText.h"
#include "GpioText.h"
#include "HobText.h"
#include "MemoryInitText.h"
#include "MemoryText.h"
#include "PchText.h"
#include "RecordRows.h"
#include "Records.h"
#include "TextForms.h"
#include "WaitText.h"
#include "scenario/PiNames.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

using vboard::BootRecord;
using vboard::CacheRequest;
using vboard::GuidName;
using vboard::StatusName;

namespace {

// The start of a numbered row: the entry's 1-based position, as the lists in the report number
// them.
std::string NumberColumn(size_t index) {
    // Index 6 gives "    7  ", seven characters; the column keeps that width up to entry 999 and
    // grows beyond it.
    return fmt::format("  {:>3}  ", index + 1);
}

void Line(std::ostream& out, std::string_view label, std::string_view value) {
    out << Labelled(INDENT, label, value);
}

std::string StatusText(const std::optional<StatusCode>& status) {
    // An empty status means the boot never got to the point that sets it, which is kept apart from
    // a status of zero.
    return status ? WithName(Hex(*status, 8), StatusName(*status)) : "not reached";
}

// A section with nothing to show is one line.
bool Empty(std::ostream& out, std::string_view title, bool empty) {
    if (empty) {
        out << title << ": none\n";
    }
    // Handing the flag back lets a section print its "none" line and leave in a single if
    // statement.
    return empty;
}

void Heading(std::ostream& out, const BootRecord& boot) {
    out << "BoardInitPei boot, scenario \"" << boot.scenario << "\", " << boot.backend
        << " backend";
    if (boot.imageBase) {
        out << ", XIP copy at " << Hex(*boot.imageBase, 8);
    }
    out << '\n';
}

void Statuses(std::ostream& out, const BootRecord& boot) {
    out << "Status\n";
    Line(out, "entry point", StatusText(boot.entryStatus));
    Line(out, "main sequence", StatusText(boot.mainSequenceStatus));
    Line(out, "final boot mode", BootModeText(boot.bootMode));
}

void PostCodes(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "POST codes", boot.postCodes.empty())) {
        return;
    }
    // The space after the line break and the one before each code together make the two-character
    // indent.
    out << "POST codes (" << boot.postCodes.size() << ", in order)\n ";
    for (size_t i = 0; i < boot.postCodes.size(); ++i) {
        out << ' ' << Hex(boot.postCodes[i], 4);
        // Breaks after every eighth code, but only if another follows. With 8 codes, i = 7 adds no
        // break and the list stays on one line; with 9, the last code starts a second line.
        if (i % 8 == 7 && i + 1 < boot.postCodes.size()) {
            out << "\n ";
        }
    }
    out << '\n';
}

void Ppis(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "PPIs", boot.ppis.empty())) {
        return;
    }
    out << "PPIs (" << boot.ppis.size() << ", in install order)\n";
    for (size_t i = 0; i < boot.ppis.size(); ++i) {
        const auto& ppi = boot.ppis[i];
        out << NumberColumn(i)
            << fmt::format("{:<6}  {}\n", ppi.installedByModule ? "module" : "board",
                           GuidText(ppi.guid));
    }
}

void Hobs(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "HOBs", boot.hobs.empty())) {
        return;
    }
    out << "HOBs (" << boot.hobs.size() << ", in list order)\n";
    for (size_t i = 0; i < boot.hobs.size(); ++i) {
        const auto& hob = boot.hobs[i];
        // The details follow the HOB's own line and are indented by eight spaces, so that they sit
        // below it in the list.
        out << NumberColumn(i)
            << fmt::format("{}  {}, {} bytes\n", Hex(hob.address, 8),
                           WithName(Hex(hob.type, 4), HobTypeName(hob.type)), hob.length)
            << HobDetails(hob, "        ");
    }
}

// Compared with the size a layout declares, in bytes: a record of up to 64 has its bytes printed
// in the heading line.
constexpr uint32_t RECORD_HEX_LIMIT = 64;

// A row as one line: "0x0200B825  [25 b8 00 02]  Enabled=0x1 ...". A single byte needs no bytes
// beside it.
std::string RowText(std::span<const uint8_t> bytes, const RecordRow& row) {
    std::string text = row.value;
    const auto add = [&text](const std::string& part) {
        // Skips empty parts and puts the two spaces only between parts that exist. A value too
        // wide for a number leaves the text empty, so such a row starts directly with its
        // bracketed bytes.
        if (!part.empty()) {
            text += (text.empty() ? "" : "  ") + part;
        }
    };
    if (row.showBytes) {
        add("[" + RowBytes(bytes, row) + "]");
    }
    add(row.bits);
    return text;
}

void Records(std::ostream& out, const BootRecord& boot) {
    for (const auto& layout : KnownRecords()) {
        // Comparing addresses finds the first layout because KnownRecords returns the same storage
        // on each call. The first record needs no blank line, as WriteTextReport has already put
        // one before the section.
        if (&layout != &KnownRecords().front()) {
            out << '\n';
        }
        const auto bytes = FindRecord(boot, layout);
        const bool linked = layout.source == RecordSource::Linked;
        // The pieces combine into four wordings. A missing record reads "(no X)", or "(the record
        // of X points to none)" if linked; a found one starts with "(X, " or "(pointed to by the
        // record of X, ".
        const std::string source =
            (linked ? "the record of " : "") + std::string(GuidName(layout.guid));
        if (!bytes) {
            out << layout.name << ": not published (" << (linked ? "" : "no ") << source
                << (linked ? " points to none" : "") << ")\n";
            continue;
        }
        // A long record's bytes are shown beside its fields instead.
        out << layout.name << " (" << (linked ? "pointed to by " : "") << source << ", "
            << (layout.size > RECORD_HEX_LIMIT ? std::to_string(bytes->size()) + " bytes"
                                               : HexBytes(*bytes));
        // A short record is still decoded below: the rows within its bytes have values, and those
        // past the end say "missing".
        if (bytes->size() < layout.size) {
            out << ", only " << bytes->size() << " of " << layout.size << " bytes";
        }
        out << ")\n";
        for (const RecordRow& row : RecordRows(*bytes, layout.fields)) {
            Line(out, row.name, RowText(*bytes, row));
        }
    }
}

void Pcd(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "PCD calls", boot.pcd.empty())) {
        return;
    }
    out << "PCD calls (" << boot.pcd.size() << ", in call order)\n";
    for (const auto& call : boot.pcd) {
        Line(out, "token " + std::to_string(call.token), "set " + Hex(call.value, 4));
    }
}

void Reset(std::ostream& out, const BootRecord& boot) {
    // The flag is the negated optional, so the code below can read the reset without another
    // check.
    if (Empty(out, "Reset", !boot.reset)) {
        return;
    }
    out << "Reset: " << Hex(boot.reset->value, 2) << " written to port " << Hex(boot.reset->port, 4)
        << " ended the boot\n";
}

// The reset-request PPI returns on this board, so the boot goes on after each request.
void ResetsRequested(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "Reset requests", boot.resetsRequested.empty())) {
        return;
    }
    out << "Reset requests (" << boot.resetsRequested.size()
        << ", in call order, through ResetRequestPpi)\n";
    for (size_t i = 0; i < boot.resetsRequested.size(); ++i) {
        out << NumberColumn(i) << "type " << boot.resetsRequested[i].type << '\n';
    }
}

std::string_view CacheTypeName(uint32_t type) {
    // These are the x86 memory type numbers as the MTRRs encode them, where 2 and 3 are reserved.
    // A number not listed gets an empty name, and WithName then prints it alone: type 6 becomes "6
    // write-back", type 2 just "2".
    switch (type) {
    case 0:
        return "uncacheable";
    case 1:
        return "write-combining";
    case 4:
        return "write-through";
    case 5:
        return "write-protected";
    case 6:
        return "write-back";
    default:
        return {};
    }
}

void CacheRequests(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "Cache requests", boot.cacheRequests.empty())) {
        return;
    }
    out << "Cache requests (" << boot.cacheRequests.size()
        << ", in call order, through CachePpi)\n";
    for (size_t i = 0; i < boot.cacheRequests.size(); ++i) {
        const CacheRequest& request = boot.cacheRequests[i];
        out << NumberColumn(i);
        // Set is the one operation printed with a range and a type; the other two are printed by
        // name alone.
        switch (request.op) {
        case CacheRequest::Op::Reset:
            out << "ResetCache\n";
            break;
        case CacheRequest::Op::Set:
            out << "SetCache " << Hex(request.base, 8) << " length " << Hex(request.length, 8)
                << " " << WithName(std::to_string(request.type), CacheTypeName(request.type))
                << '\n';
            break;
        case CacheRequest::Op::Activate:
            out << "ActivateCache\n";
            break;
        }
    }
}

void Defects(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "Defects", boot.defects.empty())) {
        return;
    }
    out << "Defects (" << boot.defects.size() << ")\n";
    for (const auto& defect : boot.defects) {
        out << "  - " << defect << '\n';
    }
}

void Totals(std::ostream& out, const BootRecord& boot) {
    out << "Totals\n";
    Line(out, "accesses", std::to_string(boot.accesses));
    // The exact count comes first, since the milliseconds beside it are rounded to three decimals:
    // 1234567 ns reads "1234567 ns (1.235 ms)".
    Line(out, "virtual time",
         fmt::format("{} ns ({})", boot.virtualTimeNs, Milliseconds(boot.virtualTimeNs)));
    // The next two lines depend on the boot having recorded the figure; without it the line is
    // left out rather than shown as zero.
    if (boot.instructions) {
        Line(out, "instructions", std::to_string(*boot.instructions));
    }
    if (boot.stackPeakBytes) {
        Line(out, "stack peak", std::to_string(*boot.stackPeakBytes) + " bytes");
    }
}

using Section = void (*)(std::ostream& out, const BootRecord& boot);

// The order here is the order of the report. A new section needs this signature and must end its
// last line itself, because the line break added between sections is what makes the blank line.
constexpr Section SECTIONS[] = {Heading,
                                Statuses,
                                PostCodes,
                                Ppis,
                                Hobs,
                                Records,
                                MemoryPolicySection,
                                MemoryInitSection,
                                FruEepromSection,
                                BoardIdentificationSection,
                                ConsoleSelectionSection,
                                PchSection,
                                BootModeSection,
                                DefaultStoreSection,
                                MeFunctionsSection,
                                GpioPadsSection,
                                GpeGroupMapSection,
                                ExpandersSection,
                                Pcd,
                                Reset,
                                ResetsRequested,
                                CacheRequests,
                                WaitsSection,
                                DegradedSection,
                                AuditSection,
                                Defects,
                                Totals};

} // namespace

void WriteTextReport(std::ostream& out, const BootRecord& boot) {
    // Counts by index so that the blank line goes before each section except the first, and the
    // report neither starts nor ends with an added one.
    for (size_t i = 0; i < std::size(SECTIONS); ++i) {
        if (i > 0) {
            out << '\n';
        }
        SECTIONS[i](out, boot);
    }
}

} // namespace sim
