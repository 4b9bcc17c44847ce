// The boot page as the tool writes it: texts from the boot escaped, the trace capped and said so,
// the trace's data unable to end its script element, and the timeline from the board's times.
#include "BootTimeline.h"
#include "HtmlForms.h"
#include "HtmlReport.h"
#include "Records.h"
#include "Reports.h"
#include "SampleBoot.h"
#include "TraceDevices.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {

using sim::AccessDevice;
using sim::BootTimeline;
using sim::HTML_TRACE_LIMIT;
using sim::TimelineEvent;
using sim::TimelineLane;
using vboard::AccessDir;
using vboard::AccessKind;
using vboard::BootRecord;
using vboard::TraceRecord;

// Renders the page into a string. The access count is the boot's own total and may exceed the
// number of records handed over, as it does in the capping test.
std::string Page(const BootRecord& boot, const std::vector<TraceRecord>& records = {},
                 uint64_t accessCount = 0) {
    std::ostringstream page;
    sim::WriteHtmlReport(page, boot, records, accessCount);
    return page.str();
}

// Moves on by one character after a match, so overlapping matches count: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(HtmlReport, TextsFromTheBootAreEscaped) {
    BootRecord boot = sim::SampleBoot();
    // The three fields reach the page by different routes, so each carries markup of its own. The
    // scenario name holds the five characters that need escaping: <, >, &, and both quotes.
    boot.scenario = "<script>alert('x')</script> & \"y\"";
    boot.waits = {{.function = "<img src=x>", .attempts = 40, .startNs = 5, .virtualNs = 9}};
    boot.defects = {"</li><b>defect</b>"};
    const std::string page = Page(boot);
    // Looks for the injected script with its content, because a plain "<script" occurs in the
    // page's own elements.
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<b>defect"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;y&quot;"),
              std::string::npos);
    EXPECT_NE(page.find("wait in &lt;img src=x&gt;"), std::string::npos);
    // The page's own two scripts: the trace's data and its code.
    EXPECT_EQ(Count(page, "<script"), 2u);
}

TEST(HtmlReport, TheSummaryListsWhatTheBootWentWithoutEscaped) {
    BootRecord boot = sim::SampleBoot();
    EXPECT_NE(Page(boot).find("<td>degraded</td><td>nothing</td>"), std::string::npos);
    // With one item the summary shows a count in place of "nothing", and the item's detail is
    // escaped like other text from the boot.
    boot.degraded = {{vboard::DegradedItem::Kind::DeviceAbsent, "PCI 00:1F.4", "<b>3 reads</b>"}};
    const std::string page = Page(boot);
    EXPECT_NE(page.find("<td>degraded</td><td>1</td>"), std::string::npos);
    EXPECT_NE(page.find("<li>device absent: PCI 00:1F.4: &lt;b&gt;3 reads&lt;/b&gt;</li>"),
              std::string::npos);
}

TEST(HtmlReport, TheLockAuditMarksWhatIsWrong) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    // An untouched default boot comes first, to show that the wrong mark is absent when there is
    // nothing to mark.
    const std::string clean = Page(sim::HostBoot(scenario));
    EXPECT_NE(clean.find("<section id=\"audit\">"), std::string::npos);
    EXPECT_NE(clean.find("Every lock and decode as expected."), std::string::npos);
    EXPECT_EQ(clean.find("WRONG"), std::string::npos);
    scenario.pch.tcoLocked = true;
    const std::string page = Page(sim::HostBoot(scenario));
    EXPECT_NE(page.find("Not as expected."), std::string::npos);
    const size_t row = page.find("<td>TCO base lock</td>");
    ASSERT_NE(row, std::string::npos);
    // Searches backwards from the cell. The nearest row start must also be the nearest start of a
    // row marked wrong; a mark on an earlier row would give a smaller position and fail.
    EXPECT_EQ(page.rfind("<tr class=\"wrong\">", row), page.rfind("<tr", row));
}

TEST(HtmlReport, ScriptDataCannotEndItsElement) {
    // An HTML parser ends a script element at "</script" even inside a quoted string, so no "<"
    // may remain. Parsing the result must give back the original text, which means the replacement
    // has to be an escape that JSON itself undoes.
    const std::string safe = sim::ScriptSafeJson(R"({"a":"</script><!--"})");
    EXPECT_EQ(safe.find('<'), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(safe)["a"], "</script><!--");
}

TEST(HtmlReport, TraceIsCappedAndThePageSaysSo) {
    // Three records over the limit, numbered from 0: 0 to 19999 fit, and 20000 to 20002 must be
    // dropped.
    std::vector<TraceRecord> records(HTML_TRACE_LIMIT + 3);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].seq = i;
        records[i].kind = AccessKind::Tsc;
    }
    // The total of 1000000 is passed separately, so the note must quote the boot's count and not
    // the 20003 records supplied.
    const std::string capped = Page(sim::SampleBoot(), records, 1'000'000);
    EXPECT_NE(capped.find("the first 20000 of the boot&#39;s 1000000 accesses"), std::string::npos);
    EXPECT_NE(capped.find("\"embedded\":20000"), std::string::npos);
    EXPECT_EQ(capped.find("[20000,"), std::string::npos); // seq 20000 was left out

    // Below the limit, with a total equal to the records given, the wording changes to say that
    // the trace is complete.
    records.resize(10);
    const std::string whole = Page(sim::SampleBoot(), records, 10);
    EXPECT_NE(whole.find("All 10 accesses of the boot."), std::string::npos);
}

TEST(TraceDevices, AccessesAreNamedByWhereTheyWent) {
    struct Case {
        AccessKind kind;
        uint32_t address;
        std::string device;
    };
    // In the PCI window the bus starts at bit 20, the device at bit 15 and the function at bit 12:
    // 0xE00FA0E0 has 0xFA above bit 12, which is device 0x1F, function 2. Bits 16 to 23 of a
    // sideband address give the port, 0xAF. Other memory is grouped in 64 KB blocks and I/O in
    // blocks of 16 ports, so 0x0CF9 falls under 0x0CF0.
    const Case cases[] = {
        {AccessKind::Mem, 0xE00FA0E0, "PCI 00:1F.2"},
        {AccessKind::Mem, 0xE0100000, "PCI 01:00.0"},
        {AccessKind::Mem, 0xFDAF0600, "sideband 0xAF"},
        {AccessKind::Mem, 0xFED1F410, "memory 0xFED10000"},
        {AccessKind::Io, 0x0CF9, "I/O 0x0CF0"},
        {AccessKind::Io, 0x0080, "I/O 0x0080"},
        {AccessKind::Msr, 0x3A, "MSR"},
        {AccessKind::Cpuid, 1, "CPUID"},
        {AccessKind::Tsc, 0, "TSC"},
    };
    for (const Case& c : cases) {
        TraceRecord record;
        record.kind = c.kind;
        record.address = c.address;
        EXPECT_EQ(AccessDevice(record), c.device) << std::hex << c.address;
    }
    TraceRecord write;
    write.kind = AccessKind::Mem;
    write.dir = AccessDir::Write;
    // The direction is part of the kind's text, so reads and writes of one device can be told
    // apart.
    EXPECT_EQ(sim::AccessKindText(write), "mem write");
}

TEST(BootTimeline, EventsInTimeOrderWithTheMainSequenceNamed) {
    BootRecord boot;
    boot.entryTime = vboard::CallTime{100, 400};
    boot.entryStatus = STATUS_SUCCESS;
    // With neither a status nor an end time, the call counts as not returned. The timeline must
    // still show it and say that the boot ended inside it.
    boot.notifications = {{.guid = READ_ONLY_VARIABLE2_PPI_GUID,
                           .status = std::nullopt,
                           .time = vboard::CallTime{500, std::nullopt}}};
    boot.ppis = {{.guid = PCH_POLICY_PPI_GUID, .installedByModule = true, .installedNs = 700}};
    boot.waits = {{.function = "WaitHostIdle", .attempts = 99, .startNs = 600, .virtualNs = 50}};
    // POST codes and their times are two parallel lists, matched by index.
    boot.postCodes = {0xBD40};
    boot.postCodeTimesNs = {300};
    boot.resetsRequested = {{.type = 4, .timeNs = 800}};
    // The reset record carries no time of its own, so the timeline puts it at the boot's final
    // virtual time, 900, after the request made at 800.
    boot.reset = vboard::ResetRecord{0xCF9, 0x06};
    boot.virtualTimeNs = 900;

    const auto events = BootTimeline(boot);
    // Seven events, one from each source above: the entry, the POST code, the notification, the
    // wait, the PPI, the reset request and the reset. Their starts in order are 100, 300, 500,
    // 600, 700, 800 and 900.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_TRUE(std::ranges::is_sorted(events, {}, &TimelineEvent::startNs));
    EXPECT_EQ(events[0].label, "entry point");
    EXPECT_EQ(events[0].endNs, 400u);
    EXPECT_EQ(events[1].label, "POST code 0xBD40");
    EXPECT_EQ(events[2].label, "main sequence (notification on EFI_PEI_READ_ONLY_VARIABLE2_PPI)");
    EXPECT_EQ(events[2].detail, "did not return: the boot ended inside it");
    EXPECT_EQ(events[3].lane, TimelineLane::Wait);
    // The end is derived from the wait's start and length: 600 + 50 = 650.
    EXPECT_EQ(events[3].endNs, 650u);
    EXPECT_EQ(events[4].label, "installed PchPolicyPpi");
    EXPECT_EQ(events[5].lane, TimelineLane::Reset);
    EXPECT_EQ(events[5].label, "reset request, type 4");
    EXPECT_EQ(events[5].startNs, 800u);
    // A request is a moment and not a span, so it has no end.
    EXPECT_FALSE(events[5].endNs);
    EXPECT_EQ(events[6].lane, TimelineLane::Reset);
    EXPECT_EQ(events[6].label, "platform reset");
    EXPECT_EQ(events[6].startNs, 900u);
}

// The board's times of a whole boot: the entry call first, the main sequence after it, the
// module's policy PPIs inside it, a time for every POST code.
TEST(BootTimeline, WholeBootTimesNestAsTheBootRan) {
    const BootRecord boot = sim::HostBoot(vboard::DefaultScenario());
    // Both levels are optional and are dereferenced below; a boot that never returned from its
    // entry point stops the test here.
    ASSERT_TRUE(boot.entryTime && boot.entryTime->endNs);
    EXPECT_LT(boot.entryTime->startNs, *boot.entryTime->endNs);
    const auto main = std::ranges::find_if(boot.notifications, [](const auto& notification) {
        return sim::SameGuid(notification.guid, READ_ONLY_VARIABLE2_PPI_GUID);
    });
    ASSERT_NE(main, boot.notifications.end());
    ASSERT_TRUE(main->time.endNs);
    // The notification may start at the very moment the entry call ends, so equal times are
    // accepted.
    EXPECT_GE(main->time.startNs, *boot.entryTime->endNs);
    size_t policies = 0;
    for (const auto& ppi : boot.ppis) {
        if (ppi.installedByModule && sim::SameGuid(ppi.guid, PCH_POLICY_PPI_GUID)) {
            ++policies;
            EXPECT_GT(ppi.installedNs, main->time.startNs);
            EXPECT_LT(ppi.installedNs, *main->time.endNs);
        }
    }
    // Also proves that the time checks in the loop ran; without this count, a boot lacking the
    // policy would pass unnoticed.
    EXPECT_EQ(policies, 1u);
    // The lists are matched by index, so a code without a time would shift the ones after it.
    EXPECT_EQ(boot.postCodeTimesNs.size(), boot.postCodes.size());
    EXPECT_TRUE(std::ranges::is_sorted(boot.postCodeTimesNs));
    EXPECT_LE(*main->time.endNs, boot.virtualTimeNs);
}

} // namespace
