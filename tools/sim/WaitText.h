// The text report's section on the module's bounded waits.
#pragma once

#include "BootRecord.h"

#include <ostream>
#include <string_view>

namespace sim {

// Every wait the bus saw, in boot order: the function that polled, how it ended, its attempts
// and its virtual time; one line "Waits: none" when there was none.
void WaitsSection(std::ostream& out, const vboard::BootRecord& boot);

// "ran out", "done", "unfinished".
std::string_view WaitOutcomeText(vboard::WaitOutcome outcome);

} // namespace sim
