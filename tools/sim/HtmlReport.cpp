/*
 * Writes one boot as a single HTML page, style sheet and script included. WriteHtmlReport puts out
 * the frame and the navigation, then one section after another, each built as a string by its own
 * function from the boot record; the access trace comes from a separate list of records. Small
 * helpers at the top make sections, paragraphs and tables. Two kinds of string pass between these
 * functions: plain text, which is escaped once when it enters an element, and finished HTML, which
 * must not be escaped again.
 */
#include "HtmlReport.h"

#include "AuditFindings.h"
#include "BootPageAssets.h"
#include "BootTimeline.h"
#include "GpioFindings.h"
#include "HobText.h"
#include "HtmlForms.h"
#include "JsonForms.h"
#include "MemoryInitText.h"
#include "ObserveDegraded.h"
#include "RecordRows.h"
#include "Records.h"
#include "TextForms.h"
#include "TraceDevices.h"
#include "gpio/GpioPadConfig.h"
#include "scenario/PiNames.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::ExpanderObservation;
using vboard::GpioPadObservation;
using vboard::GpioPadState;
using vboard::GuidName;
using vboard::HobRecord;
using vboard::PpiRecord;
using vboard::TraceRecord;

namespace {

// Three ports of eight pins. Expanders shifts the register words by less than this, one bit for
// each pin.
constexpr uint32_t EXPANDER_PINS = 24;

// The title is plain text, but the body goes in unescaped and has to be finished HTML. The id is
// the target of a link in the page's navigation, so the two must change together.
std::string Section(std::string_view id, std::string_view title, const std::string& body) {
    return fmt::format("<section id=\"{}\">\n<h2>{}</h2>\n{}</section>\n", id, Escape(title), body);
}

// Escapes the text, so markup passed here would show up as characters. The class goes in raw and
// is a literal at each call.
std::string Paragraph(std::string_view text, std::string_view cssClass = "") {
    return cssClass.empty() ? "<p>" + Escape(text) + "</p>\n"
                            : fmt::format("<p class=\"{}\">{}</p>\n", cssClass, Escape(text));
}

// `rows` is finished HTML, as TableRow makes it, while the headings are plain text. With no
// headings the thead is left out, as for the label and value pairs of the summary.
std::string Table(std::string_view id, const std::vector<std::string>& heading,
                  const std::string& rows) {
    const std::string head = heading.empty() ? "" : "<thead>" + HeadingRow(heading) + "</thead>\n";
    return fmt::format("<table id=\"{}\">\n{}<tbody>\n{}</tbody>\n</table>\n", id, head, rows);
}

// Splits with integers, so no nanosecond is lost to rounding. The remainder is padded to three
// digits: 1005 ns gives "1.005 µs", where a bare 5 would read as 1.5.
std::string Microseconds(uint64_t ns) {
    return fmt::format("{}.{:03} µs", ns / 1000, ns % 1000);
}

// An empty status is kept apart from a status of 0: it means the boot never got to the point where
// one is returned.
std::string StatusText(const std::optional<StatusCode>& status) {
    return status ? WithName(Hex(*status, 8), vboard::StatusName(*status)) : "not reached";
}

std::string Summary(const BootRecord& boot) {
    std::string rows;
    // Appends to `rows` by reference, so the order of the calls below is the order of the table.
    const auto row = [&rows](std::string_view label, const std::string& value) {
        rows += TableRow({std::string(label), value});
    };
    row("scenario", boot.scenario);
    row("backend", boot.backend + (boot.imageBase ? ", XIP copy at " + Hex(*boot.imageBase, 8)
                                                  : std::string()));
    row("entry point", StatusText(boot.entryStatus));
    row("main sequence", StatusText(boot.mainSequenceStatus));
    row("final boot mode", BootModeText(boot.bootMode));
    row("virtual time", Milliseconds(boot.virtualTimeNs));
    row("accesses", std::to_string(boot.accesses));
    row("defects", std::to_string(boot.defects.size()));
    row("degraded", boot.degraded.empty() ? "nothing" : std::to_string(boot.degraded.size()));
    std::string body = Table("summary-table", {}, rows);
    // The table gives only the counts; this list and the one for the defects spell the items out,
    // and are left out when there is nothing to list.
    if (!boot.degraded.empty()) {
        body += "<ul class=\"degraded\">\n";
        for (const vboard::DegradedItem& item : boot.degraded) {
            body += "<li>" + Escape(vboard::DegradedKindText(item.kind)) + ": " +
                    Escape(item.subject) + ": " + Escape(item.detail) + "</li>\n";
        }
        body += "</ul>\n";
    }
    if (!boot.defects.empty()) {
        body += "<ul class=\"defects\">\n";
        for (const std::string& defect : boot.defects) {
            body += "<li>" + Escape(defect) + "</li>\n";
        }
        body += "</ul>\n";
    }
    return Section("summary", "Boot", body);
}

// Each lane a bar of the whole boot, each event placed on it by its virtual time; then every
// event in a table with the time since the one before, what the step between them cost.
std::string Timeline(const BootRecord& boot) {
    const auto events = BootTimeline(boot);
    // At least 1, because `percent` divides by it and the boot's virtual time may be 0. In a boot
    // of 2000000 ns, an event at 500000 ns sits at 25 percent.
    const double total = static_cast<double>(std::max<uint64_t>(boot.virtualTimeNs, 1));
    const auto percent = [total](uint64_t ns) { return 100.0 * static_cast<double>(ns) / total; };
    // Keyed by lane, so the bars come out in the order of the TimelineLane values and not of first
    // use. A lane without events gets no bar.
    std::map<TimelineLane, std::string> lanes;
    std::string rows;
    uint64_t previous = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const TimelineEvent& event = events[i];
        const std::string lane(TimelineLaneName(event.lane));
        // An event without an end has width 0, and its "lasted" cell further down stays blank.
        const uint64_t width = event.endNs ? *event.endNs - event.startNs : 0;
        lanes[event.lane] += fmt::format(
            "<span class=\"mark {}\" style=\"left:{:.4f}%;width:{:.4f}%\" title=\"{}\"></span>",
            lane, percent(event.startNs), percent(width),
            Escape(event.label + " at " + Microseconds(event.startNs)));
        // The times are unsigned, so the smaller of the two is subtracted: an event that starts
        // before its predecessor shows +0.000 µs and not a huge number. An event at 1500 ns after
        // one at 1200 ns shows +0.300 µs.
        rows += TableRow({std::to_string(i + 1), Microseconds(event.startNs),
                          "+" + Microseconds(event.startNs - std::min(previous, event.startNs)),
                          event.endNs ? Microseconds(width) : "", lane, event.label, event.detail},
                         lane);
        previous = event.startNs;
    }
    std::string bars = "<div class=\"lanes\">\n";
    // The marks are HTML from the loop above, with their titles already escaped, so they go in as
    // they are.
    for (const auto& [lane, marks] : lanes) {
        bars += fmt::format("<div class=\"lane\"><span class=\"lane-name\">{}</span>"
                            "<div class=\"bar\">{}</div></div>\n",
                            TimelineLaneName(lane), marks);
    }
    bars += "</div>\n";
    const std::string body =
        Paragraph(fmt::format("{} events over {} of virtual time. The board sees the calls into "
                              "the module, the PPIs installed, the bounded waits, the POST codes, "
                              "the reset requests and the reset; \"since previous\" is what the "
                              "step between two of them cost.",
                              events.size(), Milliseconds(boot.virtualTimeNs))) +
        bars +
        Table("timeline-table", {"#", "at", "since previous", "lasted", "lane", "event", "detail"},
              rows);
    return Section("timeline", "Timeline", body);
}

std::string Ppis(const BootRecord& boot) {
    std::string rows;
    for (size_t i = 0; i < boot.ppis.size(); ++i) {
        const PpiRecord& ppi = boot.ppis[i];
        rows += TableRow({std::to_string(i + 1), Microseconds(ppi.installedNs),
                          ppi.installedByModule ? "module" : "board", vboard::FormatGuid(ppi.guid),
                          std::string(GuidName(ppi.guid)), Hex(ppi.interface, 8)});
    }
    return Section(
        "ppis", "PPIs",
        Paragraph(std::to_string(boot.ppis.size()) + " PPIs, in install order.") +
            Table("ppi-table", {"#", "installed at", "by", "GUID", "name", "interface"}, rows));
}

std::string Hobs(const BootRecord& boot) {
    std::string body = Paragraph(std::to_string(boot.hobs.size()) + " HOBs, in list order.") +
                       "<div id=\"hob-list\">\n";
    for (size_t i = 0; i < boot.hobs.size(); ++i) {
        const HobRecord& hob = boot.hobs[i];
        const std::string_view typeName = HobTypeName(hob.type);
        // The title is put together as plain text, GUID included, and escaped once as a whole
        // where it enters the summary element.
        std::string title = fmt::format("{}. {} {}, {} bytes", i + 1, Hex(hob.address, 8),
                                        WithName(Hex(hob.type, 4), typeName), hob.length);
        if (hob.guid) {
            title += ", " + GuidText(*hob.guid);
        }
        // The details are the text report's own lines, asked for without an indent. The pre
        // element keeps their line breaks and columns, and Escape is still needed because a dump
        // or a name may hold markup characters.
        body += "<details class=\"hob\"><summary>" + Escape(title) + "</summary>\n<pre>" +
                Escape(HobDetails(hob, "")) + "</pre></details>\n";
    }
    return Section("hobs", "HOBs", body + "</div>\n");
}

// Makes one collapsible block: the fields as the layout reads them, then a dump of the record. The
// dump's limit is the record's own size, so bytes that no field covers can be seen too.
std::string RecordBlock(const RecordLayout& layout, const std::vector<uint8_t>& bytes) {
    std::string rows;
    for (const RecordRow& row : RecordRows(bytes, layout.fields)) {
        // A field with an empty value says "(bytes)" to point at the bytes column, unless its row
        // does not show bytes; then the cell stays blank.
        rows += TableRow({row.name, Hex(row.offset, 4), RowBytes(bytes, row),
                          row.value.empty() && row.showBytes ? "(bytes)" : row.value, row.bits});
    }
    // For a linked record the layout's GUID names the record that holds the pointer, not the
    // record itself, hence the added words.
    const bool linked = layout.source == RecordSource::Linked;
    const std::string source =
        (linked ? "pointed to by the record of " : "") + std::string(GuidName(layout.guid));
    std::string title = fmt::format("{} ({}, {} bytes)", layout.name, source, bytes.size());
    // A record shorter than its layout is still shown, with the gap stated: 40 bytes for a layout
    // of 64 add "only 40 of 64 bytes" to the title.
    if (bytes.size() < layout.size) {
        title += fmt::format(", only {} of {} bytes", bytes.size(), layout.size);
    }
    return fmt::format("<details class=\"record\" data-record=\"{}\"><summary>{}</summary>\n",
                       Escape(layout.name), Escape(title)) +
           Table("", {"field", "offset", "bytes", "value", "bit fields"}, rows) +
           "<pre class=\"dump\">" + Escape(HexDump(bytes, "", bytes.size())) + "</pre></details>\n";
}

std::string PublishedRecords(const BootRecord& boot) {
    std::string body;
    std::string missing;
    // Walks the known layouts and not the HOBs, so the blocks keep the same order from boot to
    // boot, and a record that was not found is named at the end instead of silently passed over.
    for (const RecordLayout& layout : KnownRecords()) {
        if (const auto bytes = FindRecord(boot, layout)) {
            body += RecordBlock(layout, *bytes);
        } else {
            missing += (missing.empty() ? "" : ", ") + std::string(layout.name);
        }
    }
    if (!missing.empty()) {
        body += Paragraph("Not published: " + missing + ".");
    }
    return Section("records", "Published records", body);
}

// Mode 0 leaves the pad to GPIO; another value picks a native function by its number, so 2 gives
// "native 2".
std::string PadMode(const GpioPadState& pad) {
    const uint32_t mode = static_cast<uint32_t>(PAD_DW0_PAD_MODE_FIELD.Get(pad.dw0));
    return mode == 0 ? "GPIO" : "native " + std::to_string(mode);
}

// Bit 8 disables the output buffer, bit 9 the input buffer.
std::string PadDirection(const GpioPadState& pad) {
    // Get brings the two bits down to a number from 0 to 3. Bit 8 alone gives 1, no output and so
    // "in"; bit 9 alone gives 2, no input and so "out"; both give 3, "off".
    switch (PAD_DW0_BUFFER_DISABLES.Get(pad.dw0)) {
    case 0:
        return "in/out";
    case 1:
        return "in";
    case 2:
        return "out";
    default:
        return "off";
    }
}

// Lists the pads the board has and not the rows of the table; the two are matched by pad ID. A
// table row whose pad the board lacks therefore has no line here, and without an applied table the
// set stays empty while the pads are still shown.
std::string PadMap(const BootRecord& boot) {
    std::set<uint32_t> inTable;
    std::string tableName = "no pad table applied";
    if (const auto applied = FindAppliedGpioTable(boot)) {
        tableName = std::string(applied->name);
        for (const AppliedPadRow& row : applied->rows) {
            inTable.insert(row.row->PadId);
        }
    }
    std::string rows;
    size_t changed = 0;
    for (const GpioPadObservation& observation : boot.gpio.pads) {
        const GpioPadState& pad = observation.state;
        const bool listed = inTable.contains(pad.padId);
        // Being listed and being written are independent: a listed pad may have been left alone,
        // and a pad outside the table may have been written. Each of the four cases has its own
        // text, the last an empty one.
        std::string change =
            listed ? (observation.programmed ? "written by the table" : "in the table, not written")
                   : (observation.programmed ? "written" : "");
        // Counts each written pad, listed or not, by the same test that gives a row its "changed"
        // class, so the number agrees with the marked rows.
        changed += observation.programmed ? 1 : 0;
        rows += TableRow({Hex(pad.padId, 8), PadMode(pad), PadDirection(pad),
                          pad.ownership == 0 ? "host" : "code " + std::to_string(pad.ownership),
                          pad.hostSoftwareOwned ? "yes" : "no", pad.gpeEnabled ? "on" : "off",
                          PadLocksText(pad), Hex(pad.dw0, 8), Hex(pad.dw1, 8), change},
                         observation.programmed ? "changed" : "");
    }
    return Section("pads", "Pad map",
                   Paragraph(fmt::format("{} pads of the board; the applied table: {}; {} pads "
                                         "written by the module (marked).",
                                         boot.gpio.pads.size(), tableName, changed)) +
                       Table("pad-table",
                             {"pad", "mode", "direction", "owner", "host software", "GPE", "locks",
                              "DW0", "DW1", "change"},
                             rows));
}

// Configuration bit 1: the pin is an input; polarity bit 1: its input is inverted.
std::string Expanders(const BootRecord& boot) {
    std::string body;
    // A board without expanders still gets its section, so the link in the navigation has a
    // target.
    if (boot.gpio.expanders.empty()) {
        body += Paragraph("No expander on this board.");
    }
    for (const ExpanderObservation& expander : boot.gpio.expanders) {
        std::string rows;
        for (uint32_t pin = 0; pin < EXPANDER_PINS; ++pin) {
            // The shift binds tighter than &, so this tests the bit numbered `pin`. Pin 13 is bit
            // 13 and is shown as 1.5: port 13 / 8, pin 13 % 8.
            const bool input = (expander.configuration >> pin & 1) != 0;
            // The output bit of an input pin drives nothing, so its cell stays blank; the polarity
            // is shown for both directions.
            rows += TableRow({fmt::format("{}.{}", pin / 8, pin % 8), input ? "input" : "output",
                              input ? "" : std::to_string(expander.output >> pin & 1),
                              (expander.polarity >> pin & 1) != 0 ? "inverted" : "plain"});
        }
        body += "<h3>" + Escape("expander at " + Hex(expander.address, 2)) + "</h3>\n" +
                Table("", {"pin", "direction", "output", "polarity"}, rows);
    }
    return Section("expanders", "Expander pins", body);
}

// The services the memory-code stand-in called, with what each returned, and below them the
// text report's account of its run.
std::string MemoryCode(const BootRecord& boot) {
    // Has to come before anything that reads memoryInit. Both paths use the same section id, so
    // the link works either way.
    if (!boot.memoryInit) {
        return Section("memory-code", "Memory-code stand-in",
                       Paragraph("The memory code did not run in this boot."));
    }
    std::string rows;
    for (size_t i = 0; i < boot.memoryInit->calls.size(); ++i) {
        const auto& call = boot.memoryInit->calls[i];
        rows += TableRow({std::to_string(i + 1), call.service,
                          call.result ? Hex(*call.result, 8) : std::string("-")});
    }
    // The text report's section writes to a stream, so its output is caught here and then escaped
    // for the pre element.
    std::ostringstream text;
    MemoryInitSection(text, boot);
    return Section("memory-code", "Memory-code stand-in",
                   Paragraph(fmt::format("{} service calls from {}.", boot.memoryInit->calls.size(),
                                         Microseconds(boot.memoryInit->startNs))) +
                       Table("memory-code-table", {"#", "service", "result"}, rows) +
                       "<details><summary>the run as the text report shows it</summary><pre>" +
                       Escape(text.str()) + "</pre></details>\n");
}

// The lock audit, one row per lock or decode; a row that is not as expected is marked wrong.
std::string Audit(const BootRecord& boot) {
    // The judging is done in FindAuditFindings, and this only lays out the result: `audit.ok`
    // words the paragraph, and each item's own `ok` marks its row.
    const AuditFindings audit = FindAuditFindings(boot);
    std::string rows;
    for (const AuditItem& item : audit.items) {
        rows +=
            TableRow({item.name, item.owner, item.expected, item.found, item.ok ? "ok" : "WRONG"},
                     item.ok ? "" : "wrong");
    }
    return Section(
        "audit", "Lock audit",
        Paragraph(audit.ok ? "Every lock and decode as expected." : "Not as expected.",
                  audit.ok ? "" : "wrong") +
            Table("audit-table", {"lock or decode", "owner", "expected", "found", ""}, rows));
}

// The kept accesses as compact rows for the page's script: seq, time, kind, device index,
// width, address, value, unclaimed. Numbers wider than a script's exact integers go as text.
std::string TraceData(const std::vector<TraceRecord>& records, uint64_t accessCount) {
    // Bounds the size of the page. Records past the limit still count under "kept" below but have
    // no row.
    const size_t embedded = std::min(records.size(), HTML_TRACE_LIMIT);
    Json devices = Json::array();
    std::map<std::string, size_t> deviceIndex;
    Json rows = Json::array();
    for (size_t i = 0; i < embedded; ++i) {
        const TraceRecord& record = records[i];
        const std::string device = AccessDevice(record);
        // The size is taken before the insertion, so new devices get 0, 1, 2 in order of first
        // use, and the index equals the position in `devices`. Accesses to A, B and A give 0, 1
        // and 0 and push two names. A row then carries a number in place of a repeated name.
        const auto [entry, added] = deviceIndex.try_emplace(device, deviceIndex.size());
        if (added) {
            devices.push_back(device);
        }
        // The script finds the cells by position, so a change of order here needs the same change
        // there. The digits of the value follow its width in bits: 32 gives 8 digits, 64 gives 16,
        // and a width under 8 is taken as 8 and gives 2.
        rows.push_back({record.seq, record.timeNs, AccessKindText(record), entry->second,
                        record.width, Hex(record.address, 8),
                        Hex(record.value, static_cast<int>(std::max<uint8_t>(record.width, 8) / 4)),
                        record.unclaimed});
    }
    // The three counts can differ: accesses in the whole boot, records handed to this report, and
    // rows put in the page.
    const Json data = {{"total", accessCount},
                       {"kept", records.size()},
                       {"embedded", embedded},
                       {"devices", std::move(devices)},
                       {"records", std::move(rows)}};
    return ScriptSafeJson(data.dump());
}

std::string AccessTrace(const std::vector<TraceRecord>& records, uint64_t accessCount) {
    // The same bound as in TraceData; the two have to agree, or the sentence below would not fit
    // the rows in the page.
    const size_t embedded = std::min(records.size(), HTML_TRACE_LIMIT);
    // Compared with the whole boot's count and not with records.size(), so the sentence also owns
    // up to accesses that were counted but not kept as records.
    const std::string cap =
        embedded < accessCount
            ? fmt::format("This page holds the first {} of the boot's {} accesses; "
                          "boardinit-sim boot --trace FILE writes every one.",
                          embedded, accessCount)
            : fmt::format("All {} accesses of the boot.", accessCount);
    // The table goes out without rows and the two selects with "all" alone, because the rows
    // travel as JSON in the script element at the end. That JSON skips Escape: a script element
    // does not decode entities, and ScriptSafeJson has already dealt with the one character that
    // matters.
    return Section(
        "trace", "Access trace",
        Paragraph(cap, "trace-cap") +
            "<div class=\"filters\"><label>device <select id=\"trace-device\">"
            "<option value=\"\">all</option></select></label> "
            "<label>kind <select id=\"trace-kind\"><option value=\"\">all</option></select>"
            "</label> <span id=\"trace-count\"></span></div>\n" +
            Table("trace-table",
                  {"seq", "at", "kind", "device", "width", "address", "value", "unclaimed"}, "") +
            "<button id=\"trace-more\" type=\"button\">show more</button>\n" +
            "<script type=\"application/json\" id=\"trace-data\">" +
            TraceData(records, accessCount) + "</script>\n");
}

} // namespace

void WriteHtmlReport(std::ostream& out, const BootRecord& boot,
                     const std::vector<TraceRecord>& records, uint64_t accessCount) {
    // The charset is declared ahead of the text because the page holds characters such as µ. The
    // page's script comes last, when the elements and the trace data before it have been parsed.
    // Style sheet and script are constants and go in raw, while the scenario and backend names are
    // escaped.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<title>" << Escape("BoardInitPei boot: " + boot.scenario) << "</title>\n<style>\n"
        << BOOT_PAGE_CSS << "</style>\n</head>\n<body>\n<h1>"
        << Escape("BoardInitPei boot, scenario \"" + boot.scenario + "\", " + boot.backend +
                  " backend")
        << "</h1>\n<nav><a href=\"#summary\">Boot</a> <a href=\"#timeline\">Timeline</a> "
        << "<a href=\"#ppis\">PPIs</a> <a href=\"#hobs\">HOBs</a> "
        << "<a href=\"#records\">Records</a> <a href=\"#pads\">Pads</a> "
        << "<a href=\"#expanders\">Expanders</a> "
        << "<a href=\"#memory-code\">Memory code</a> <a href=\"#audit\">Lock audit</a> "
        << "<a href=\"#trace\">Trace</a></nav>\n"
        << Summary(boot) << Timeline(boot) << Ppis(boot) << Hobs(boot) << PublishedRecords(boot)
        << PadMap(boot) << Expanders(boot) << MemoryCode(boot) << Audit(boot)
        << AccessTrace(records, accessCount) << "<script>\n"
        << BOOT_PAGE_JS << "</script>\n</body>\n</html>\n";
}

} // namespace sim
