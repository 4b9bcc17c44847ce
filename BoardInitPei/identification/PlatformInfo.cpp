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
    const HobHeader* hob = FindGuidHob(&PLATFORM_INFO_HOB_GUID, hobList);
    if (hob == nullptr) {
        return STATUS_NOT_FOUND;
    }
    *record = reinterpret_cast<PlatformInfo*>(
        const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(hob) + sizeof(HobGuidType)));
    return status;
}
