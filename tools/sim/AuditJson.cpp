/*
 * Turns the audit of a boot record into JSON, keeping the order of the items and giving both the
 * overall verdict and the one of each item.
 */
#include "AuditJson.h"

#include "AuditFindings.h"
#include "JsonForms.h"

namespace sim {

Json AuditJson(const vboard::BootRecord& boot) {
    const AuditFindings audit = FindAuditFindings(boot);
    Json items = Json::array();
    for (const AuditItem& item : audit.items) {
        items.push_back({{"name", item.name},
                         {"ok", item.ok},
                         {"owner", item.owner},
                         {"expected", item.expected},
                         {"found", item.found}});
    }
    return {{"ok", audit.ok}, {"items", std::move(items)}};
}

} // namespace sim
