#include "MemoryInitJson.h"

#include "TextForms.h"

namespace sim {

using vboard::BootRecord;
using vboard::MemoryInitObservations;
using vboard::MemoryServiceCall;

// {"checkpoints": [codes in order], "spd": [slot 0..3: hex of the 512-byte buffer after the
// mode-1 read, or null for an empty slot], "services": [names in call order], "disagreements":
// [texts]}; null when the stand-in did not run.
nlohmann::ordered_json MemoryInitJson(const BootRecord& boot) {
    using Json = nlohmann::ordered_json;
    if (!boot.memoryInit) {
        return nullptr;
    }
    const MemoryInitObservations& run = *boot.memoryInit;
    Json spd = Json::array();
    for (const auto& image : run.spd) {
        spd.push_back(image ? Json(HexBytes(*image)) : Json(nullptr));
    }
    Json services = Json::array();
    for (const MemoryServiceCall& call : run.calls) {
        services.push_back(call.service);
    }
    return {{"checkpoints", run.checkpoints},
            {"spd", std::move(spd)},
            {"services", std::move(services)},
            {"disagreements", run.disagreements}};
}

} // namespace sim
