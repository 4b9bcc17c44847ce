// The fault matrix: whole boots of the default board with one fault each, on both backends. The
// faults are enumerated, not listed: every other module's PPI the board installs, absent; every
// AllocatePool and every CreateHob call a default boot makes, failing in turn; every PCI function
// the board decodes, absent (its configuration space all ones); and every polling loop's bit
// stuck (a table of the board's stuck-bit keys). Each boot must complete within a bounded virtual
// time with no defect, agree between the backends, and say in its report what it went without.
// Each test prints its rows of the matrix as a table.
#include "ObserveDegraded.h"
#include "ScenarioBoot.h"
#include "guest/AddressSanitizer.h"
#include "pi/Guids.h"
#include "scenario/PiNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vboard::Booted;
using vboard::DegradedItem;
using vboard::Scenario;

// Well above the costliest fault the board can make: a stuck SMBus controller or a byte that
// never comes, whose wait of a million attempts runs out after 14 s of virtual time.
constexpr uint64_t VIRTUAL_TIME_BOUND_NS = 60'000'000'000;

// Under the sanitizers the board's emulator hooks run about five times slower, and an image boot
// of millions of accesses (the SMBus and HECI waits of a million and of five thousand attempts
// with their stalls, 10 to 50 s each in the default build) then takes minutes. Such rows are
// checked on the host backend only there, where the module itself is sanitized.
constexpr uint64_t SANITIZED_IMAGE_ACCESS_LIMIT = 5'000'000;

struct FaultRow {
    std::string fault;
    Scenario base;    // the boot the fault is made on
    Scenario faulted; // the same boot with the fault
    // What the report must name among what the faulted boot went without beyond the base boot:
    // the kind and subject of one item; none when the fault is never reached (nothing polls the
    // stuck bit, nothing reads the absent function).
    std::optional<DegradedItem> expected;
};

struct RowResult {
    std::string fault;
    std::string agreement;
    uint64_t virtualNs = 0;
    std::string outcome;
    std::string degraded;
};

bool SameGuid(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

std::string GuidText(const Guid& guid) {
    const std::string_view name = vboard::GuidName(guid);
    return name.empty() ? vboard::FormatGuid(guid) : std::string(name);
}

// What the boot went without that the base boot did not.
std::vector<DegradedItem> NewlyDegraded(const Booted& faulted, const Booted& base) {
    std::vector<DegradedItem> items;
    for (const DegradedItem& item : faulted.record.degraded) {
        if (std::ranges::find(base.record.degraded, item) == base.record.degraded.end()) {
            items.push_back(item);
        }
    }
    return items;
}

// The items as "kind subject", one repeated in a row counted once ("wait ran out Disable x6"),
// the first few only.
std::string Summary(const std::vector<DegradedItem>& items) {
    if (items.empty()) {
        return "nothing";
    }
    constexpr size_t SHOWN = 4;
    std::vector<std::string> parts;
    for (size_t i = 0; i < items.size();) {
        size_t same = 1;
        while (i + same < items.size() && items[i + same].kind == items[i].kind &&
               items[i + same].subject == items[i].subject) {
            ++same;
        }
        parts.push_back(std::string(vboard::DegradedKindText(items[i].kind)) + " " +
                        items[i].subject + (same > 1 ? " x" + std::to_string(same) : ""));
        i += same;
    }
    std::string text;
    for (size_t i = 0; i < std::min(parts.size(), SHOWN); ++i) {
        text += (i > 0 ? "; " : "") + parts[i];
    }
    if (parts.size() > SHOWN) {
        text += "; and " + std::to_string(parts.size() - SHOWN) + " more";
    }
    return text;
}

// The HOBs and the module's PPIs of the base boot that the faulted boot lacks, by name (a HOB
// without a GUID by its type): what the module skipped. A list holding one twice lacks it once
// the faulted boot has it fewer times.
std::vector<std::string> Missing(const Booted& faulted, const Booted& base) {
    const auto hobName = [](const vboard::HobRecord& hob) {
        if (hob.guid) {
            return "HOB " + GuidText(*hob.guid);
        }
        char type[24];
        std::snprintf(type, sizeof type, "HOB type 0x%04X", hob.type);
        return std::string(type);
    };
    const auto names = [&](const Booted& boot) {
        std::vector<std::string> all;
        for (const vboard::HobRecord& hob : boot.record.hobs) {
            all.push_back(hobName(hob));
        }
        for (const vboard::PpiRecord& ppi : boot.record.ppis) {
            if (ppi.installedByModule) {
                all.push_back("PPI " + GuidText(ppi.guid));
            }
        }
        return all;
    };
    std::vector<std::string> left = names(faulted);
    std::vector<std::string> missing;
    for (const std::string& name : names(base)) {
        const auto found = std::ranges::find(left, name);
        if (found == left.end()) {
            missing.push_back(name);
        } else {
            left.erase(found);
        }
    }
    return missing;
}

std::string Summary(const Booted& faulted, const Booted& base) {
    std::string text = Summary(NewlyDegraded(faulted, base));
    const std::vector<std::string> missing = Missing(faulted, base);
    if (!missing.empty()) {
        text += missing.size() == 1 ? "; without " + missing[0]
                                    : "; without " + missing[0] + " and " +
                                          std::to_string(missing.size() - 1) + " more";
    }
    return text;
}

bool PermanentMemoryInstalled(const Booted& boot) {
    return std::ranges::any_of(boot.record.ppis, [](const vboard::PpiRecord& ppi) {
        return SameGuid(ppi.guid, PERMANENT_MEMORY_INSTALLED_PPI_GUID);
    });
}

std::string Outcome(const Booted& boot) {
    if (!boot.record.defects.empty()) {
        return "DEFECT: " + boot.record.defects.front();
    }
    if (!boot.record.entryStatus) {
        return "NOT COMPLETED: the entry point did not return";
    }
    if (boot.record.reset) {
        return "completed (platform reset)";
    }
    if (!PermanentMemoryInstalled(boot)) {
        return "NOT COMPLETED: permanent memory was never installed";
    }
    return boot.record.virtualTimeNs > VIRTUAL_TIME_BOUND_NS ? "OVER THE TIME BOUND" : "completed";
}

// One boot of the matrix on one backend: a completed boot within the bound, with no defect,
// whose report names what the fault took away.
void ExpectCompletedAndReported(const FaultRow& row, const Booted& boot, const Booted& base) {
    const std::string where = row.fault + " (" + boot.record.backend + ")";
    for (const std::string& defect : boot.record.defects) {
        ADD_FAILURE() << where << ": defect: " << defect;
    }
    EXPECT_TRUE(boot.record.entryStatus.has_value()) << where;
    EXPECT_TRUE(boot.record.reset || PermanentMemoryInstalled(boot))
        << where << ": the boot did not reach permanent memory";
    EXPECT_LE(boot.record.virtualTimeNs, VIRTUAL_TIME_BOUND_NS) << where;
    const std::vector<DegradedItem> items = NewlyDegraded(boot, base);
    if (!row.expected) {
        EXPECT_TRUE(items.empty())
            << where << ": the fault is never reached, yet the boot lacked: " << Summary(items);
        return;
    }
    const bool named = std::ranges::any_of(items, [&](const DegradedItem& item) {
        return item.kind == row.expected->kind &&
               (row.expected->subject.empty() || item.subject == row.expected->subject);
    });
    EXPECT_TRUE(named) << where << ": the report does not name " << row.expected->subject
                       << "; it names: " << Summary(items);
}

class MatrixRunner {
public:
    explicit MatrixRunner(std::string backend) : backend_(std::move(backend)) {}

    RowResult Run(const FaultRow& row) {
        const Booted base = vboard::BootOnHost(row.base);
        const Booted host = vboard::BootOnHost(row.faulted);
        ExpectCompletedAndReported(row, host, base);
        RowResult result{row.fault, "host only", host.record.virtualTimeNs, Outcome(host),
                         Summary(host, base)};
        if (backend_ != "image") {
            return result;
        }
        if (vboard::ADDRESS_SANITIZER && host.record.accesses >= SANITIZED_IMAGE_ACCESS_LIMIT) {
            result.agreement = "image not booted under the sanitizers";
            return result;
        }
        const Booted image = vboard::BootOnGuest(
            row.faulted, [this](vboard::Bus& bus) -> vboard::Guest& { return guests_.For(bus); });
        ExpectCompletedAndReported(row, image, base);
        const std::vector<std::string> differences = vboard::BootDifferences(image, host);
        for (const std::string& difference : differences) {
            ADD_FAILURE() << row.fault << ": the backends differ: " << difference;
        }
        result.agreement = differences.empty() ? "yes" : "NO";
        result.outcome = Outcome(image);
        return result;
    }

private:
    std::string backend_;
    vboard::ModuleImageGuests guests_{MODULE_IMAGE_DIR};
};

void PrintTable(const std::string& title, const std::vector<RowResult>& rows) {
    size_t faultWidth = 5;
    size_t agreeWidth = 14;
    for (const RowResult& row : rows) {
        faultWidth = std::max(faultWidth, row.fault.size());
        agreeWidth = std::max(agreeWidth, row.agreement.size());
    }
    std::ostringstream table;
    const auto line = [&](const std::string& fault, const std::string& agree,
                          const std::string& time, const std::string& outcome,
                          const std::string& degraded) {
        char columns[64];
        std::snprintf(columns, sizeof columns, "  %-14s  ", time.c_str());
        table << fault << std::string(faultWidth - fault.size(), ' ') << "  " << agree
              << std::string(agreeWidth - agree.size(), ' ') << columns << outcome
              << std::string(outcome.size() < 10 ? 10 - outcome.size() : 1, ' ') << degraded
              << '\n';
    };
    table << title << " (" << rows.size() << " rows)\n";
    line("fault", "backends agree", "virtual time", "outcome", "what was degraded");
    for (const RowResult& row : rows) {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f ms", static_cast<double>(row.virtualNs) / 1e6);
        line(row.fault, row.agreement, time, row.outcome, row.degraded);
    }
    std::cout << table.str() << std::flush;
}

void RunMatrix(const std::string& backend, const std::string& title,
               const std::vector<FaultRow>& rows) {
    ASSERT_FALSE(rows.empty()) << title << ": nothing enumerated";
    MatrixRunner runner(backend);
    std::vector<RowResult> results;
    for (const FaultRow& row : rows) {
        results.push_back(runner.Run(row));
    }
    PrintTable(title + ", " + backend + " backend", results);
}

// --- The enumerations -------------------------------------------------------------------------

// The default board with every other module's PPI installed, so that each can be taken away.
Scenario EveryPeerInstalled() {
    Scenario scenario = vboard::DefaultScenario();
    scenario.capsule = vboard::CapsuleState::NoCapsule;
    scenario.externalTuningPpi = true;
    scenario.memory.overrideGate = 0; // the gate open, as without the PPI
    return scenario;
}

struct PeerAbsence {
    Guid guid;
    void (*remove)(Scenario&);
};

// The scenario key that takes each peer's PPI away.
const PeerAbsence PEER_ABSENCES[] = {
    {PCD_PPI_GUID, [](Scenario& s) { s.pcdPpi = false; }},
    {CAPSULE_PPI_GUID, [](Scenario& s) { s.capsule = vboard::CapsuleState::Absent; }},
    {EXTERNAL_TUNING_PPI_GUID, [](Scenario& s) { s.externalTuningPpi = false; }},
    {RESET_REQUEST_PPI_GUID, [](Scenario& s) { s.resetRequestPpi = false; }},
    {CACHE_PPI_GUID, [](Scenario& s) { s.cachePpi = false; }},
    {OVERRIDE_GATE_PPI_GUID, [](Scenario& s) { s.memory.overrideGate.reset(); }},
    {READ_ONLY_VARIABLE2_PPI_GUID, [](Scenario& s) { s.variablePpi = false; }},
};

// Every PPI the board installs for another module (the permanent-memory PPI is the foundation's
// own, its announcement that memory exists), taken away in turn. The report must name it when
// the boot with every PPI looks it up or waits for it.
std::vector<FaultRow> AbsentPpiRows() {
    const Scenario base = EveryPeerInstalled();
    const vboard::BootRecord boot = vboard::BootOnHost(base).record;
    const auto reached = [&](const Guid& guid) {
        return std::ranges::any_of(
                   boot.requests.lookups,
                   [&](const vboard::PpiLookup& l) { return SameGuid(l.guid, guid); }) ||
               std::ranges::any_of(boot.notifications, [&](const vboard::NotificationRecord& n) {
                   return SameGuid(n.guid, guid);
               });
    };
    std::vector<FaultRow> rows;
    for (const vboard::PpiRecord& ppi : boot.ppis) {
        if (ppi.installedByModule || SameGuid(ppi.guid, PERMANENT_MEMORY_INSTALLED_PPI_GUID)) {
            continue;
        }
        const auto absence = std::ranges::find_if(
            PEER_ABSENCES, [&](const PeerAbsence& a) { return SameGuid(a.guid, ppi.guid); });
        if (absence == std::end(PEER_ABSENCES)) {
            ADD_FAILURE() << "no scenario key takes the board's " << GuidText(ppi.guid) << " away";
            continue;
        }
        Scenario faulted = base;
        absence->remove(faulted);
        rows.push_back({GuidText(ppi.guid) + " absent", base, faulted,
                        reached(ppi.guid)
                            ? std::optional(DegradedItem{DegradedItem::Kind::PpiAbsent,
                                                         GuidText(ppi.guid), ""})
                            : std::nullopt});
    }
    EXPECT_EQ(rows.size(), std::size(PEER_ABSENCES)) << "a peer's PPI was not installed";
    return rows;
}

std::vector<FaultRow> FailedAllocationRows() {
    const Scenario base = vboard::DefaultScenario();
    const size_t calls = vboard::BootOnHost(base).record.requests.allocations.size();
    std::vector<FaultRow> rows;
    for (uint32_t n = 1; n <= calls; ++n) {
        Scenario faulted = base;
        faulted.faults.failAllocation = n;
        const std::string call = "AllocatePool call " + std::to_string(n);
        rows.push_back({call + " fails", base, faulted,
                        DegradedItem{DegradedItem::Kind::AllocationFailed, call, ""}});
    }
    return rows;
}

std::vector<FaultRow> FailedHobRows() {
    const Scenario base = vboard::DefaultScenario();
    const size_t calls = vboard::BootOnHost(base).record.requests.hobs.size();
    std::vector<FaultRow> rows;
    for (uint32_t n = 1; n <= calls; ++n) {
        Scenario faulted = base;
        faulted.faults.failCreateHob = n;
        const std::string call = "CreateHob call " + std::to_string(n);
        rows.push_back({call + " fails", base, faulted,
                        DegradedItem{DegradedItem::Kind::HobFailed, call, ""}});
    }
    return rows;
}

// Every function the default board decodes, absent in turn. The report must name it when the
// default boot reaches its configuration space.
std::vector<FaultRow> AbsentDeviceRows() {
    const Scenario base = vboard::DefaultScenario();
    const Booted boot = vboard::BootOnHost(base);
    EXPECT_EQ(boot.trace.size(), boot.record.accesses) << "the trace did not keep every access";
    vboard::Board board(base);
    std::vector<FaultRow> rows;
    for (const auto& [device, function] : board.bus().PciFunctions()) {
        const vboard::UnclaimedRange range{vboard::AccessKind::Mem,
                                           vboard::PCI_EXPRESS_WINDOW_BASE +
                                               (uint32_t{device} << 15 | uint32_t{function} << 12)};
        const std::string name = vboard::UnclaimedDeviceName(range);
        const bool reached = std::ranges::any_of(boot.trace, [&](const vboard::TraceRecord& r) {
            return r.kind == vboard::AccessKind::Mem && (r.address & ~0xFFFu) == range.base;
        });
        Scenario faulted = base;
        faulted.absentPciFunctions = {{device, function}};
        rows.push_back(
            {name + " absent", base, faulted,
             reached ? std::optional(DegradedItem{DegradedItem::Kind::DeviceAbsent, name, ""})
                     : std::nullopt});
    }
    return rows;
}

// A board that sets its expander pins over I2C (board 0x0A, identified by a platform HOB an
// earlier stage left), so that the I2C controller's disable wait is reached.
Scenario ExpanderBoard() {
    Scenario scenario = vboard::DefaultScenario();
    scenario.hobs.push_back(
        {PLATFORM_INFO_HOB_GUID, {0x01, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00}});
    return scenario;
}

// Every polling loop of the module, and the board's key that holds its bit for ever. `polls`
// is what the report names for the wait: the function that polled, "" where no module function
// makes the reads (the MSR mailboxes' waits), "RDRAND" for the instruction's retries (no access
// the bus traces); none where a default boot never polls that bit.
struct StuckBit {
    const char* name; // the test's name for the row
    const char* keys; // the scenario keys, as the README writes them
    Scenario (*base)();
    void (*stick)(Scenario&);
    std::optional<const char*> polls;
};

const StuckBit STUCK_BITS[] = {
    {"SmbusHostBusy", "[smbus] stuck_busy = true", vboard::DefaultScenario,
     [](Scenario& s) { s.smbusStuckBusy = true; }, "WaitHostIdle"},
    {"SmbusByteDone", "[smbus] byte_done_limit = 2", vboard::DefaultScenario,
     [](Scenario& s) { s.smbusByteDoneLimit = 2; }, "WaitByte"},
    {"HeciBusy", "[me] busy_reads = -1", vboard::DefaultScenario,
     [](Scenario& s) { s.me.busyReads = -1; }, "WaitWhileBusy"},
    {"BoardControllerReady", "[board] controller_ready = false", vboard::DefaultScenario,
     [](Scenario& s) { s.boardController.ready = false; }, "WaitBoardControllerReady"},
    {"PmTimer", "[pch] pm_timer_stuck = true", vboard::DefaultScenario,
     [](Scenario& s) { s.pch.pmTimerStuck = true; }, "CalibrateTscFrequency"},
    {"TcoTimer", "[pch] tco_smi_status = true, tco_timer_stuck = true",
     [] {
         Scenario s = vboard::DefaultScenario();
         s.pch.tcoSmiStatus = true;
         return s;
     },
     [](Scenario& s) { s.pch.tcoTimerStuck = true; }, "RunTcoTimerOnce"},
    {"I2cDisable", "[i2c] disable_stuck = true (board 0x0A)", ExpanderBoard,
     [](Scenario& s) { s.i2c.disableStuck = true; }, "Disable"},
    {"SidebandBusy", "[gpio] sideband_busy = true", vboard::DefaultScenario,
     [](Scenario& s) { s.gpio.sidebandBusy = true; }, std::nullopt},
    {"RtcUpdate", "[memory] rtc = { update_stuck = true }", vboard::DefaultScenario,
     [](Scenario& s) { s.memory.rtc.updateStuck = true; }, "CmosReadByte"},
    {"PcuMailbox", "[memory] mailbox_busy = [1]", vboard::DefaultScenario,
     [](Scenario& s) { s.memory.mailboxBusy = {1}; }, "MailboxWaitReady"},
    {"MsrMailbox150", "[memory] mailbox_busy = [2]", vboard::DefaultScenario,
     [](Scenario& s) { s.memory.mailboxBusy = {2}; }, ""},
    {"MsrMailbox607", "[memory] mailbox_busy = [3]", vboard::DefaultScenario,
     [](Scenario& s) { s.memory.mailboxBusy = {3}; }, ""},
    {"SmbusTransaction", "[memory] smbus_hang = true", vboard::DefaultScenario,
     [](Scenario& s) { s.memory.smbusHang = true; }, "SmbusExecute"},
    {"Rdrand", "[cpu] rdrand_stuck = true", vboard::DefaultScenario,
     [](Scenario& s) { s.cpu.rdrandStuck = true; }, "RDRAND"},
};

FaultRow StuckBitRow(const StuckBit& bit) {
    const Scenario base = bit.base();
    Scenario faulted = base;
    bit.stick(faulted);
    std::optional<DegradedItem> expected;
    if (bit.polls) {
        const std::string subject = **bit.polls == '\0' ? "(not module code)" : *bit.polls;
        expected = DegradedItem{DegradedItem::Kind::WaitRanOut, subject, ""};
    }
    return {bit.keys, base, faulted, expected};
}

// --- The tests ---------------------------------------------------------------------------------

class FaultMatrix : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, FaultMatrix, testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return info.param; });

TEST_P(FaultMatrix, EachOtherModulesPpiAbsent) {
    RunMatrix(GetParam(), "Other modules' PPIs absent", AbsentPpiRows());
}

TEST_P(FaultMatrix, EachPoolAllocationOfTheDefaultBootFailing) {
    RunMatrix(GetParam(), "Pool allocations failing", FailedAllocationRows());
}

TEST_P(FaultMatrix, EachHobCreationOfTheDefaultBootFailing) {
    RunMatrix(GetParam(), "HOB creations failing", FailedHobRows());
}

TEST_P(FaultMatrix, EachPciFunctionAbsent) {
    RunMatrix(GetParam(), "PCI functions absent", AbsentDeviceRows());
}

class FaultMatrixStuckBit : public testing::TestWithParam<std::tuple<std::string, std::string>> {};

std::vector<std::string> StuckBitNames() {
    std::vector<std::string> names;
    for (const StuckBit& bit : STUCK_BITS) {
        names.emplace_back(bit.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(PollingLoops, FaultMatrixStuckBit,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::ValuesIn(StuckBitNames())),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

// One test per loop: the waits that run out cost up to 50 s of wall time on the image backend,
// and ctest runs them side by side.
TEST_P(FaultMatrixStuckBit, EachPollingLoopsBitStuck) {
    const std::string& backend = std::get<0>(GetParam());
    const std::string& name = std::get<1>(GetParam());
    const auto bit =
        std::ranges::find_if(STUCK_BITS, [&](const StuckBit& b) { return b.name == name; });
    RunMatrix(backend, "Polling loop stuck: " + name, {StuckBitRow(*bit)});
}

} // namespace
