/*
 * Writes the boot's degraded items as text, one line per item under a heading with their number,
 * in the order in which the boot record holds them.
 */
#include "DegradedText.h"

#include "ObserveDegraded.h"
#include "TextForms.h"

namespace sim {

using vboard::DegradedItem;

void DegradedSection(std::ostream& out, const vboard::BootRecord& boot) {
    if (boot.degraded.empty()) {
        out << "Degraded: nothing\n";
        return;
    }
    out << "Degraded (" << boot.degraded.size() << ", what the boot went without)\n";
    for (const DegradedItem& item : boot.degraded) {
        out << INDENT << vboard::DegradedKindText(item.kind) << ": " << item.subject << ": "
            << item.detail << '\n';
    }
}

} // namespace sim
