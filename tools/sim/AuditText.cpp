/*
 * Prints the audit of a boot record as a one-line verdict followed by four lines for each item.
 */
#include "AuditText.h"

#include "AuditFindings.h"
#include "TextForms.h"

#include <fmt/format.h>

#include <algorithm>

namespace sim {

void AuditSection(std::ostream& out, const vboard::BootRecord& boot) {
    const AuditFindings audit = FindAuditFindings(boot);
    // Used only in the failing headline: audit.ok is true exactly when this count is zero, so "0
    // wrong" is not printed.
    const auto wrong = std::ranges::count(audit.items, false, &AuditItem::ok);
    out << (audit.ok ? std::string("Lock audit: all as expected\n")
                     : fmt::format("Lock audit: {} wrong\n", wrong));
    const std::string detail = std::string(INDENT) + std::string(INDENT);
    for (const AuditItem& item : audit.items) {
        out << Labelled(INDENT, item.name, item.ok ? "ok" : "WRONG");
        out << Labelled(detail, "owner", item.owner);
        out << Labelled(detail, "expected", item.expected);
        out << Labelled(detail, "found", item.found);
    }
}

} // namespace sim
