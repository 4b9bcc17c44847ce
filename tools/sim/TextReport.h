// The report for people: one section per aspect of the boot, in the order a firmware engineer
// reads a boot log. A new section is one more function in the table of TextReport.cpp.
#pragma once

#include "BootRecord.h"

#include <ostream>

namespace sim {

void WriteTextReport(std::ostream& out, const vboard::BootRecord& boot);

} // namespace sim
