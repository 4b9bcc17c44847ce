/*
 * Judges the locks and decodes recorded in a boot record, giving nine items that each pair an
 * expected state with the one found. Expectations come from three sources: constants for what the
 * module places, the power-on state for settings that should stay as they were, and the applied
 * GPIO table for the pads. The power-on lock bits also choose the owner text of several items,
 * without changing their verdict. Both pad checks go through the same two steps, one gathering the
 * expected and found pad sets and one comparing them. The record is only read, and nothing is kept
 * between calls.
 */
#include "AuditFindings.h"

#include "GpioFindings.h"
#include "TextForms.h"
#include "gpio/GpioPadConfig.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace sim {

using vboard::BootRecord;
using vboard::GpioPadObservation;
using vboard::LockObservations;

namespace {

// What the module places: the TCO base with its DMI copy (base and enable), the BIOS decode
// enable, the LPC decodes that open the legacy and debug ports and its generic I/O window.
constexpr uint16_t TCO_BASE = 0x400;
// TCO_BASE with bit 1 set as the enable. The TCO control register has its enable at bit 8 instead,
// so the two registers are checked against separate constants.
constexpr uint16_t DMI_TCO_BASE_COPY = 0x0402;
constexpr uint16_t TCO_CONTROL_LOCK = 1u << 0;
constexpr uint16_t TCO_CONTROL_BASE_ENABLE = 1u << 8;
constexpr uint16_t BIOS_DECODE = 0xFFCF;
constexpr uint16_t LPC_IO_DECODE = 0x0010;
constexpr uint16_t LPC_IO_ENABLES = 0x3F0F;
constexpr uint32_t GENERIC_WINDOW_BASE = 0x6A0;
// Exclusive end: the window is the 16 ports 0x6A0 to 0x6AF. The coverage test compares against
// this value, while the report prints it less one.
constexpr uint32_t GENERIC_WINDOW_END = 0x6B0;
constexpr uint16_t PCI_COMMAND_IO_SPACE = 1u << 0;
constexpr uint8_t SMBUS_HOST_ENABLE = 1u << 0;
constexpr uint16_t TCO2_SECOND_TIMEOUT = 1u << 1;
// Pads named in one finding before the rest are only counted.
constexpr size_t LISTED_PADS = 8;

const char* const MODULE = "module";
const char* const BOOT_BLOCK_BEHIND_LOCK =
    "boot block (the DMI lock it set keeps the module from writing this)";

std::string Hex4(uint32_t value) {
    return Hex(value, 4);
}

std::string OnOff(bool on, std::string_view yes, std::string_view no) {
    return std::string(on ? yes : no);
}

// There is no fixed right answer here: the item passes when the lock ends as it was at power-on,
// so clear then and clear now is ok, and a change in either direction is wrong.
AuditItem DmiLock(const LockObservations& locks) {
    const std::string state = OnOff(locks.dmiLockedAtPowerOn, "set", "clear");
    return {.name = "DMI secured-register lock",
            .owner = "boot block (the module only tests it)",
            .expected = state + ", as the boot block left it",
            .found = OnOff(locks.dmiLocked, "set", "clear"),
            .ok = locks.dmiLocked == locks.dmiLockedAtPowerOn};
}

AuditItem TcoBaseLock(const LockObservations& locks) {
    AuditItem item{.name = "TCO base lock"};
    // With the device absent there is no register to judge. The early return leaves ok at its
    // default of true, so the item does not mark the boot as wrong.
    if (!locks.smbusFunctionPresent) {
        item.owner = MODULE;
        item.expected = "nothing: device 31.4 is absent";
        item.found = "device 31.4 absent";
        return item;
    }
    // The order of these tests decides the owner. A TCO base already locked at power-on is put
    // down to the boot block whatever the DMI lock says; the DMI lock is asked about next, and
    // only with both clear is the setting the module's own.
    if (locks.tcoLockedAtPowerOn) {
        item.owner = "boot block (locked the TCO base before placing it)";
    } else if (locks.dmiLockedAtPowerOn) {
        item.owner = locks.basesUnplacedAtPowerOn ? BOOT_BLOCK_BEHIND_LOCK
                                                  : "boot block (placed it before the DMI lock)";
    } else {
        item.owner = MODULE;
    }
    const bool enabled = (locks.tcoControl & TCO_CONTROL_BASE_ENABLE) != 0;
    const bool locked = (locks.tcoControl & TCO_CONTROL_LOCK) != 0;
    item.expected = fmt::format("base {}, enabled, locked; DMI copy {}", Hex4(TCO_BASE),
                                Hex4(DMI_TCO_BASE_COPY));
    item.found = fmt::format("base {}, {}, {}; DMI copy {}", Hex4(locks.tcoBase),
                             OnOff(enabled, "enabled", "disabled"),
                             OnOff(locked, "locked", "unlocked"), Hex4(locks.dmiTcoBase));
    // The same four conditions apply whoever the owner is, so a base that the boot block left
    // unplaced behind its DMI lock is still reported as wrong.
    item.ok =
        locks.tcoBase == TCO_BASE && enabled && locked && locks.dmiTcoBase == DMI_TCO_BASE_COPY;
    return item;
}

// Gives the count, then the pads in ascending order, since a set is sorted and holds no
// duplicates. Ten pads give "10:", the eight lowest ids and " and 2 more".
std::string PadList(const std::set<uint32_t>& pads) {
    if (pads.empty()) {
        return "none";
    }
    std::string text = fmt::format("{}:", pads.size());
    size_t listed = 0;
    for (const uint32_t pad : pads) {
        // The count before the increment is compared, so the ninth pad ends the list. With exactly
        // eight pads the loop runs out first and no "more" is added.
        if (listed++ == LISTED_PADS) {
            return text + fmt::format(" and {} more", pads.size() - LISTED_PADS);
        }
        text += " " + Hex(pad, 8);
    }
    return text;
}

// The pads the module should leave with a per-pad bit set, from the applied table, and the pads
// whose bit is set on the board. The module writes those bits only once every row is
// programmed: a row naming a pad this PCH does not have stops it before any of them.
struct PadBits {
    std::set<uint32_t> expected;
    std::set<uint32_t> found;
    std::string why; // why nothing is expected, when nothing is
};

// Collects the two sets that PadItem compares. rowBit is asked about a table row and padBit about
// a pad seen on the board, so one walk serves different bits. The found set is filled first, so
// that the early returns below still carry it: with nothing expected, each pad found with the bit
// set then counts as a difference.
template <typename RowBit, typename PadBit>
PadBits FindPadBits(const BootRecord& boot, RowBit rowBit, PadBit padBit) {
    PadBits bits;
    for (const GpioPadObservation& pad : boot.gpio.pads) {
        if (padBit(pad)) {
            bits.found.insert(pad.state.padId);
        }
    }
    const auto table = FindAppliedGpioTable(boot);
    if (!table) {
        bits.why = "the GPIO step did not run";
        return bits;
    }
    // A null pad marks a row that names a pad this PCH lacks. One such row empties the expectation
    // for the whole table, including the rows before it, because the per-pad bits come after the
    // programming of all rows.
    const auto stop = std::ranges::find(table->rows, nullptr, &AppliedPadRow::pad);
    if (stop != table->rows.end()) {
        bits.why = fmt::format("{} stops at pad {}, which this PCH does not have", table->name,
                               Hex(stop->row->PadId, 8));
        return bits;
    }
    for (const AppliedPadRow& row : table->rows) {
        if (rowBit(*row.row)) {
            bits.expected.insert(row.row->PadId);
        }
    }
    // A table that ran but asks for no such bit also gets a reason, so a "none" in the report is
    // explained in each case.
    if (bits.expected.empty()) {
        bits.why = fmt::format("{} sets none", table->name);
    }
    return bits;
}

// Words the comparison of the two sets. The verdict rests on the sets alone; the reason text only
// explains an empty expectation.
AuditItem PadItem(std::string name, const PadBits& bits) {
    std::string expected = PadList(bits.expected);
    if (!bits.why.empty()) {
        expected += " (" + bits.why + ")";
    }
    // The symmetric difference catches both kinds of error: expected {1, 2} against found {2, 3}
    // gives {1, 3}, one pad missing its bit and one having it unasked. The algorithm needs sorted
    // input, which the sets supply.
    std::set<uint32_t> differing;
    std::ranges::set_symmetric_difference(bits.expected, bits.found,
                                          std::inserter(differing, differing.end()));
    std::string found = PadList(bits.found);
    if (!differing.empty()) {
        found += "; differing " + PadList(differing);
    }
    return {.name = std::move(name),
            .owner = MODULE,
            .expected = std::move(expected),
            .found = std::move(found),
            .ok = differing.empty()};
}

// Configuration and output locks are merged into one bit per pad, on the table side and on the
// board side alike. The item therefore compares which pads carry some lock, not which kind.
AuditItem PadLocks(const BootRecord& boot) {
    const PadBits bits = FindPadBits(
        boot,
        [](const GpioPadEntry& row) {
            return (row.PadConfigExt & (PAD_CONFIG_EXT_CONFIG_LOCK | PAD_CONFIG_EXT_OUTPUT_LOCK)) !=
                   0;
        },
        [](const GpioPadObservation& pad) { return pad.state.configLocked || pad.state.txLocked; });
    return PadItem("Pad locks (configuration or output)", bits);
}

AuditItem HostSoftwareOwnership(const BootRecord& boot) {
    const PadBits bits = FindPadBits(
        boot,
        [](const GpioPadEntry& row) {
            // A row counts only when it has a bit in the ownership mask as well as one in the
            // ownership value. A value without the mask raises no expectation.
            return (row.PadConfig & PAD_CONFIG_HOST_OWNERSHIP_MASK) != 0 &&
                   (row.PadConfig & PAD_CONFIG_HOST_OWNERSHIP_VALUE) != 0;
        },
        [](const GpioPadObservation& pad) { return pad.state.hostSoftwareOwned; });
    return PadItem("Host-software pad ownership", bits);
}

// Where the BIOS flash sits changes only the register named in the text. The value must be 0xFFCF
// in both places, so a register that is right with a stale DMI copy fails.
AuditItem BiosDecode(const LockObservations& locks) {
    const std::string where = locks.biosOnLpc ? "LPC 31.0 0xD8" : "SPI 31.5 0xD8";
    return {.name = "BIOS decode range",
            .owner = locks.dmiLockedAtPowerOn ? BOOT_BLOCK_BEHIND_LOCK : MODULE,
            .expected =
                fmt::format("{} {}, DMI copy {}", where, Hex4(BIOS_DECODE), Hex4(BIOS_DECODE)),
            .found = fmt::format("{} {}, DMI copy {}", where, Hex4(locks.biosDecode),
                                 Hex4(locks.dmiBiosDecode)),
            .ok = locks.biosDecode == BIOS_DECODE && locks.dmiBiosDecode == BIOS_DECODE};
}

AuditItem SmbusDisabled(const LockObservations& locks) {
    AuditItem item{.name = "SMBus host controller left disabled", .owner = MODULE};
    if (!locks.smbusFunctionPresent) {
        item.expected = "nothing: device 31.4 is absent";
        item.found = "device 31.4 absent";
        return item;
    }
    const bool ioSpace = (locks.smbusCommand & PCI_COMMAND_IO_SPACE) != 0;
    const bool host = (locks.smbusHostConfig & SMBUS_HOST_ENABLE) != 0;
    item.expected = "I/O space off, host disabled (after the FRU read)";
    // The base address is shown for information and takes no part in the verdict. The added note
    // tells the reader at which moment the registers were sampled, since they are programmed again
    // later on that path.
    item.found = fmt::format("I/O space {}, host {}, base {}{}", OnOff(ioSpace, "on", "off"),
                             OnOff(host, "enabled", "disabled"), Hex(locks.smbusBase, 8),
                             locks.smbusAtHandOver ? " when the main sequence ended (the PCH "
                                                     "code then programs it for the memory code)"
                                                   : "");
    item.ok = !ioSpace && !host;
    return item;
}

AuditItem TcoTimer(const LockObservations& locks) {
    // Both observations must agree: a timer with its halt recorded that was still seen running is
    // reported as "running" and fails.
    const bool halted = locks.tcoTimerHalted && !locks.tcoTimerRunning;
    const bool secondTimeout = (locks.tco2Status & TCO2_SECOND_TIMEOUT) != 0;
    return {.name = "TCO timer",
            .owner = MODULE,
            .expected = fmt::format("halted ({} bit 11 set), second time-out status clear",
                                    Hex4(TCO_BASE + 0x08)),
            .found =
                fmt::format("{}, second time-out status {}", OnOff(halted, "halted", "running"),
                            OnOff(secondTimeout, "set", "clear")),
            .ok = halted && !secondTimeout};
}

// Whether a generic I/O range (enable bit 0, base bits 15:2, ignored address bits 23:18) covers
// the module's window.
bool CoversWindow(uint32_t range) {
    const uint32_t base = range & 0xFFFC;
    // The mask field at bits 23:18 stands for address bits 7:2, so adding one unit and shifting by
    // 16 gives the length in bytes. For 0x000C06A1 the base is 0x6A0 and the length (0xC0000 +
    // 0x40000) >> 16 = 0x10, which just reaches 0x6B0. With 0x000806A1 the length is 0xC, the
    // range ends at 0x6AC and the window is not covered.
    const uint32_t length = ((range & 0x00FC0000) + 0x00040000) >> 16;
    return (range & 1) != 0 && base <= GENERIC_WINDOW_BASE && base + length >= GENERIC_WINDOW_END;
}

AuditItem DebugPorts(const LockObservations& locks) {
    bool window = false;
    for (size_t range = 0; range < locks.lpcGenericRanges.size(); ++range) {
        // Both arrays are read at the same index, because a range counts only when its own DMI
        // copy equals it. One such range is enough, whichever slot it is in.
        window = window || (CoversWindow(locks.lpcGenericRanges[range]) &&
                            locks.dmiLpcGenericRanges[range] == locks.lpcGenericRanges[range]);
    }
    std::vector<std::string> ranges;
    for (const uint32_t range : locks.lpcGenericRanges) {
        ranges.push_back(Hex(range, 8));
    }
    return {.name = "Legacy and debug I/O decodes (LPC)",
            .owner = locks.dmiLockedAtPowerOn ? BOOT_BLOCK_BEHIND_LOCK : MODULE,
            .expected = fmt::format("decode ranges {}, enables {}, a generic range on {}-{}; "
                                    "DMI copies alike",
                                    Hex4(LPC_IO_DECODE), Hex4(LPC_IO_ENABLES),
                                    Hex4(GENERIC_WINDOW_BASE), Hex4(GENERIC_WINDOW_END - 1)),
            .found =
                fmt::format("decode ranges {} (DMI {}), enables {} (DMI {}), generic ranges {}{}",
                            Hex4(locks.lpcIoDecode), Hex4(locks.dmiLpcIoDecode),
                            Hex4(locks.lpcIoEnables), Hex4(locks.dmiLpcIoEnables),
                            fmt::join(ranges, " "), window ? "" : " (no window with its copy)"),
            .ok = locks.lpcIoDecode == LPC_IO_DECODE && locks.dmiLpcIoDecode == LPC_IO_DECODE &&
                  locks.lpcIoEnables == LPC_IO_ENABLES && locks.dmiLpcIoEnables == LPC_IO_ENABLES &&
                  window};
}

// Like the DMI lock, this is compared with its power-on state: a device shown at power-on and
// still shown at the end passes.
AuditItem P2sbHidden(const LockObservations& locks) {
    return {.name = "P2SB hidden",
            .owner = "boot block (the module hides it again after each sideband message)",
            .expected =
                OnOff(locks.p2sbHiddenAtPowerOn, "hidden", "shown") + ", as the boot block left it",
            .found = OnOff(locks.p2sbHidden, "hidden", "shown"),
            .ok = locks.p2sbHidden == locks.p2sbHiddenAtPowerOn};
}

} // namespace

// The order of this list is the order of both reports, which walk it as it stands. One failing
// item clears the overall verdict.
AuditFindings FindAuditFindings(const BootRecord& boot) {
    AuditFindings findings;
    findings.items = {
        DmiLock(boot.locks),         TcoBaseLock(boot.locks), PadLocks(boot),
        HostSoftwareOwnership(boot), BiosDecode(boot.locks),  SmbusDisabled(boot.locks),
        TcoTimer(boot.locks),        DebugPorts(boot.locks),  P2sbHidden(boot.locks)};
    findings.ok = std::ranges::all_of(findings.items, &AuditItem::ok);
    return findings;
}

} // namespace sim
