// `boardinit-sim boot --html FILE`: the boot as one self-contained page (inline CSS and script,
// nothing fetched): the timeline on the virtual clock, the PPIs and HOBs, every published record
// field by field beside its bytes, the pad map, the expander pins and the access trace, which
// the page filters by device and kind.
#pragma once

#include "BootRecord.h"
#include "bus/Trace.h"

#include <cstddef>
#include <ostream>
#include <vector>

namespace sim {

// The page embeds at most this many accesses, the first of the boot, and says so: a stuck
// device's waits can make millions, which no browser shows in one table.
inline constexpr size_t HTML_TRACE_LIMIT = 20'000;

// `records` are the accesses the board kept, `accessCount` how many the boot made.
void WriteHtmlReport(std::ostream& out, const vboard::BootRecord& boot,
                     const std::vector<vboard::TraceRecord>& records, uint64_t accessCount);

} // namespace sim
