/*
 * Converts the boot's list of degraded items to a JSON array in the list's own order; an empty
 * list gives [].
 */
#include "DegradedJson.h"

#include "JsonForms.h"

#include <string_view>

namespace sim {

using vboard::DegradedItem;

namespace {

// The switch has no default, so a compiler can warn when a new Kind lacks a name. The final "?" is
// for a value that matches no case.
std::string_view KindName(DegradedItem::Kind kind) {
    switch (kind) {
    case DegradedItem::Kind::PpiAbsent:
        return "ppi_absent";
    case DegradedItem::Kind::AllocationFailed:
        return "allocation_failed";
    case DegradedItem::Kind::HobFailed:
        return "hob_failed";
    case DegradedItem::Kind::NotInstalled:
        return "policy_not_installed";
    case DegradedItem::Kind::DeviceAbsent:
        return "device_absent";
    case DegradedItem::Kind::WaitRanOut:
        return "wait_ran_out";
    }
    return "?";
}

} // namespace

Json DegradedJson(const vboard::BootRecord& boot) {
    Json items = Json::array();
    for (const DegradedItem& item : boot.degraded) {
        items.push_back(
            {{"kind", KindName(item.kind)}, {"subject", item.subject}, {"detail", item.detail}});
    }
    return items;
}

} // namespace sim
