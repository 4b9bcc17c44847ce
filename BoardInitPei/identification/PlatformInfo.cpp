#include "identification/PlatformInfo.h"

#include "core/HobHelpers.h"
#include "core/PeiServicesHelpers.h"
#include "pi/Guids.h"

StatusCode GetPlatformInfo(PlatformInfo** record) {
    *record = nullptr;
    PeiServices* services = GetPeiServices();
    void* hobList = nullptr;
    const StatusCode status = (*services)->GetHobList(services, &hobList);
    if (StatusIsError(status)) {
        return status;
    }
    // A HOB of this name whose data is shorter than the record is no record: its fields would
    // be read from the HOB after it.
    for (const HobHeader* hob = FindGuidHob(&PLATFORM_INFO_HOB_GUID, hobList); hob != nullptr;
         hob = FindGuidHob(&PLATFORM_INFO_HOB_GUID,
                           reinterpret_cast<const uint8_t*>(hob) + hob->HobLength)) {
        if (hob->HobLength >= sizeof(HobGuidType) + sizeof(PlatformInfo)) {
            *record = reinterpret_cast<PlatformInfo*>(
                const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(hob) + sizeof(HobGuidType)));
            return status;
        }
    }
    return STATUS_NOT_FOUND;
}
