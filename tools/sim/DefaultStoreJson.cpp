/*
 * Turns the findings of FindDefaultStore into a JSON object whose keys keep the order written
 * here. Absence is shown as null, which differs from an empty list.
 */
#include "DefaultStoreJson.h"

#include "JsonForms.h"

#include "DefaultStoreFindings.h"
#include "TextForms.h"
#include "scenario/PiNames.h"

namespace sim {

using vboard::BootRecord;
using vboard::FormatGuid;
using vboard::StoreVariable;

namespace {

Json Variables(const std::vector<StoreVariable>& variables) {
    Json list = Json::array();
    for (const StoreVariable& variable : variables) {
        list.push_back({{"name", VariableNameText(variable.name)},
                        {"guid", FormatGuid(variable.guid)},
                        {"state", variable.state},
                        {"attributes", variable.attributes},
                        {"data", HexBytes(variable.data)}});
    }
    return list;
}

} // namespace

nlohmann::ordered_json DefaultStoreJson(const BootRecord& boot) {
    const DefaultStoreFindings findings = FindDefaultStore(boot);
    // Both arms of a conditional must have one type, hence the explicit Json(nullptr). A copy that
    // exists but has no decodable variables gives [], and no copy gives null.
    return {{"profile_id", findings.profileId ? Json(*findings.profileId) : Json(nullptr)},
            {"hob", findings.hob ? Json(HexBytes(*findings.hob)) : Json(nullptr)},
            {"variables", Variables(findings.variables)},
            {"converted", findings.converted ? Variables(*findings.converted) : Json(nullptr)}};
}

} // namespace sim
