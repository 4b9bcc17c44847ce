/*
 * Reads the DMI lock register afresh on each call and turns its bit 31 into a status.
 */
#include "pch/DmiMirror.h"

#include "core/HwAccess.h"

StatusCode CheckDmiUnlocked() {
    uint32_t lock = 0;
    (void)PcrRead32(PCR_PORT_DMI, DMI_SECURED_REGISTER_LOCK_REG, &lock); // aligned: never refused
    return (lock & DMI_SECURED_REGISTER_LOCK) != 0 ? STATUS_UNSUPPORTED : STATUS_SUCCESS;
}
