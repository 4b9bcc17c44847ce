/*
 * Adds the decoded fields of three HOB types to a JSON entry the caller has begun. The type picks
 * the layout, HobAs gives a copy of the HOB in that layout, and the fields go in as one nested
 * object, GUIDs as text and the rest as numbers.
 */
#include "HobJson.h"

#include "HobText.h"
#include "scenario/PiNames.h"

namespace sim {

using vboard::FormatGuid;
using vboard::HobRecord;

void AddDecodedHobFields(nlohmann::ordered_json& entry, const HobRecord& hob) {
    switch (hob.type) {
    case HOB_TYPE_RESOURCE_DESCRIPTOR:
        // When the HOB is shorter than the layout the key is left out altogether, not set to null,
        // so a reader has to treat `resource`, `allocation` and `cpu` as optional.
        if (const auto resource = HobAs<HobResourceDescriptor>(hob)) {
            entry["resource"] = {{"owner", FormatGuid(resource->Owner)},
                                 {"type", resource->ResourceType},
                                 {"attribute", resource->ResourceAttribute},
                                 {"start", resource->PhysicalStart},
                                 {"length", resource->ResourceLength}};
        }
        break;
    case HOB_TYPE_MEMORY_ALLOCATION:
        if (const auto allocation = HobAs<HobMemoryAllocation>(hob)) {
            entry["allocation"] = {{"name", FormatGuid(allocation->Name)},
                                   {"base", allocation->MemoryBaseAddress},
                                   {"length", allocation->MemoryLength},
                                   {"memory_type", allocation->MemoryType}};
        }
        break;
    case HOB_TYPE_CPU:
        if (const auto cpu = HobAs<HobCpu>(hob)) {
            entry["cpu"] = {{"memory_space_bits", cpu->SizeOfMemorySpace},
                            {"io_space_bits", cpu->SizeOfIoSpace}};
        }
        break;
    default:
        break;
    }
}

} // namespace sim
