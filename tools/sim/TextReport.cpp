#include "TextReport.h"

#include "BoardText.h"
#include "GpioText.h"
#include "HobText.h"
#include "PchText.h"
#include "Records.h"
#include "TextForms.h"
#include "WaitText.h"
#include "scenario/PiNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace vboard {

namespace {

std::string LeftAligned(std::string_view text, size_t width) {
    std::string padded(text);
    padded.resize(std::max(width, text.size()), ' ');
    return padded;
}

std::string RightAligned(const std::string& text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The 1-based position of an entry in a list, as the lists in the report number them.
std::string Ordinal(size_t index) {
    return RightAligned(std::to_string(index + 1), 3);
}

void Line(std::ostream& out, std::string_view label, std::string_view value) {
    out << Labelled("  ", label, value);
}

std::string StatusText(const std::optional<StatusCode>& status) {
    return status ? WithName(Hex(*status, 8), StatusName(*status)) : "not reached";
}

// A section with nothing to show is one line.
bool Empty(std::ostream& out, std::string_view title, bool empty) {
    if (empty) {
        out << title << ": none\n";
    }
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
    Line(out, "final boot mode", WithName(Hex(boot.bootMode, 2), BootModeName(boot.bootMode)));
}

void PostCodes(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "POST codes", boot.postCodes.empty())) {
        return;
    }
    out << "POST codes (" << boot.postCodes.size() << ", in order)\n ";
    for (size_t i = 0; i < boot.postCodes.size(); ++i) {
        out << ' ' << Hex(boot.postCodes[i], 4);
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
        out << "  " << Ordinal(i) << "  "
            << LeftAligned(ppi.installedByModule ? "module" : "board", 6) << "  "
            << WithName(FormatGuid(ppi.guid), GuidName(ppi.guid)) << '\n';
    }
}

void Hobs(std::ostream& out, const BootRecord& boot) {
    if (Empty(out, "HOBs", boot.hobs.empty())) {
        return;
    }
    out << "HOBs (" << boot.hobs.size() << ", in list order)\n";
    for (size_t i = 0; i < boot.hobs.size(); ++i) {
        const auto& hob = boot.hobs[i];
        out << "  " << Ordinal(i) << "  " << Hex(hob.address, 8) << "  "
            << WithName(Hex(hob.type, 4), HobTypeName(hob.type)) << ", " << hob.length << " bytes\n"
            << HobDetails(hob, "        ");
    }
}

std::string FieldText(std::span<const uint8_t> bytes, const RecordField& field) {
    if (field.width == RECORD_GUID_WIDTH && field.offset + field.width <= bytes.size()) {
        Guid guid;
        std::memcpy(&guid, bytes.data() + field.offset, sizeof(guid));
        return WithName(FormatGuid(guid), GuidName(guid));
    }
    const auto value = FieldValue(bytes, field);
    return value ? Hex(*value, static_cast<int>(field.width * 2)) : "missing";
}

void Records(std::ostream& out, const BootRecord& boot) {
    for (const auto& layout : KnownRecords()) {
        if (&layout != &KnownRecords().front()) {
            out << '\n';
        }
        const auto bytes = FindRecord(boot, layout);
        if (!bytes) {
            out << layout.name << ": not published (no " << GuidName(layout.hobGuid) << ")\n";
            continue;
        }
        out << layout.name << " (" << GuidName(layout.hobGuid) << ", " << HexBytes(*bytes);
        if (bytes->size() < layout.size) {
            out << ", only " << bytes->size() << " of " << layout.size << " bytes";
        }
        out << ")\n";
        for (const auto& field : layout.fields) {
            Line(out, field.name, FieldText(*bytes, field));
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
    if (Empty(out, "Reset", !boot.reset)) {
        return;
    }
    out << "Reset: " << Hex(boot.reset->value, 2) << " written to port " << Hex(boot.reset->port, 4)
        << " ended the boot\n";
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
    char milliseconds[32];
    std::snprintf(milliseconds, sizeof milliseconds, " (%.3f ms)",
                  static_cast<double>(boot.virtualTimeNs) / 1e6);
    Line(out, "virtual time", std::to_string(boot.virtualTimeNs) + " ns" + milliseconds);
    if (boot.instructions) {
        Line(out, "instructions", std::to_string(*boot.instructions));
    }
    if (boot.stackPeakBytes) {
        Line(out, "stack peak", std::to_string(*boot.stackPeakBytes) + " bytes");
    }
}

using Section = void (*)(std::ostream& out, const BootRecord& boot);

constexpr Section SECTIONS[] = {Heading,
                                Statuses,
                                PostCodes,
                                Ppis,
                                Hobs,
                                Records,
                                FruEepromSection,
                                BoardIdentificationSection,
                                ConsoleSelectionSection,
                                PchSection,
                                BootModeSection,
                                MeFunctionsSection,
                                GpioPadsSection,
                                GpeGroupMapSection,
                                ExpandersSection,
                                Pcd,
                                Reset,
                                WaitsSection,
                                Defects,
                                Totals};

} // namespace

void WriteTextReport(std::ostream& out, const BootRecord& boot) {
    for (size_t i = 0; i < std::size(SECTIONS); ++i) {
        if (i > 0) {
            out << '\n';
        }
        SECTIONS[i](out, boot);
    }
}

} // namespace vboard
