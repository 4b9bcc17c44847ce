#include "MemoryJson.h"

#include "JsonForms.h"
#include "TextForms.h"

namespace sim {

using vboard::BootRecord;
using vboard::MemoryBufferObservation;

namespace {

Json BufferJson(const MemoryBufferObservation& buffer) {
    return buffer.data.empty() ? Json(nullptr) : Json(HexBytes(buffer.data));
}

} // namespace

// {"SpdData", "DqByteMap", "DqsMap", "Rcomp"}, each the hex of its buffer or null when block 5
// holds no buffer; null as a whole when no memory policy was installed. Rcomp is the resistors
// (3 x u16) then the targets (5 x u16).
Json MemoryBuffersJson(const BootRecord& boot) {
    const auto& policy = boot.memory.policy;
    if (!policy || !policy->callbacksBlock) {
        return nullptr;
    }
    return {{"SpdData", BufferJson(policy->spdData)},
            {"DqByteMap", BufferJson(policy->dqByteMap)},
            {"DqsMap", BufferJson(policy->dqsMap)},
            {"Rcomp", BufferJson(policy->rcomp)}};
}

} // namespace sim
