// The text report's section on the module's bounded waits.
#pragma once

#include "BootRecord.h"

#include <ostream>
#include <string_view>

namespace vboard {

// Every wait the bus saw, in boot order: the function that polled, how it ended, its attempts
// and its virtual time; one line "Waits: none" when there was none.
void WaitsSection(std::ostream& out, const BootRecord& boot);

// "ran out", "done", "unfinished".
std::string_view WaitOutcomeText(WaitOutcome outcome);

} // namespace vboard
