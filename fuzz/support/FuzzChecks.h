// What every fuzz target checks of a boot, and how a target reports what it found: a finding
// aborts, so libFuzzer keeps the input that caused it.
#pragma once

#include "BootRecord.h"
#include "ReusableBoard.h"
#include "bus/Bus.h"
#include "compare/BackendBoot.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <string_view>

namespace fuzz {

// Prints "boardinit-fuzz finding: <what>" to stderr and aborts, so libFuzzer keeps the input.
[[noreturn]] void Finding(std::string_view what);

// Virtual time a fuzzed whole boot may take: above every bounded wait the module has. The longest
// legitimate boot makes three 1,000,000-attempt SMBus waits of about 14 s run out (a target that
// stops handing out bytes after the first: that byte's wait, then the idle wait of each of the
// two reads after it), about 42 s; the bound leaves room for the shorter waits a scenario can
// make run out as well. A boot past it waits without a bound, or far beyond what the hardware
// needs; the boot helpers' watchdog ends it at the bound.
inline constexpr uint64_t BOOT_VIRTUAL_NS_BOUND = 60'000'000'000;

// The trace records a fuzzed boot keeps: a default boot makes about 1,800 accesses, and a boot
// whose waits run out millions, which kept would cost more time than the boot (the digest still
// covers every record, so comparisons of two boots stay exact).
inline constexpr uint64_t FUZZED_TRACE_RECORDS = 65'536;

// Readies the bus of a fuzzed boot before the module runs: the watchdog ends the boot at
// BOOT_VIRTUAL_NS_BOUND (an unbounded wait is a defect within seconds, not a host loop until
// libFuzzer's timeout) and the trace keeps FUZZED_TRACE_RECORDS.
void PrepareFuzzedBoot(vboard::Bus& bus);

// Finding() on any defect in the record (guest defect, unmapped access), on a boot whose
// virtual time exceeds `boundNs`, and on a boot that did not reach the end of the entry point
// without a platform reset.
void CheckBoot(const vboard::BootRecord& boot, uint64_t boundNs = BOOT_VIRTUAL_NS_BOUND);

// The host board and guest every whole boot of the process runs on: reset for each boot rather
// than built (a new board's allocating and zeroing cost a sanitized boot more than the module's
// run), and never destroyed (at exit the process's pool of service entries may already be gone).
vboard::ReusableBoard& HostBoard();

// Boots `scenario` on the host backend, on HostBoard() reset for it, readied by PrepareFuzzedBoot
// and adjusted by `powerOn`, and CheckBoot()s it: the boot vboard::BootOnHost gives. The board is
// powered off after the boot, so an input ends holding no more memory than it began with.
vboard::BootRecord BootOnHostChecked(vboard::Scenario scenario,
                                     const vboard::PowerOn& powerOn = {});
// The same boot with what comparing it with another needs (vboard::BootedOf: the trace, its
// digest, the names of the PPI addresses), which a target that only checks the boot need not pay
// for: a fuzzed boot keeps up to FUZZED_TRACE_RECORDS.
vboard::Booted BootOnHostCheckedForComparison(vboard::Scenario scenario,
                                              const vboard::PowerOn& powerOn = {});

} // namespace fuzz
