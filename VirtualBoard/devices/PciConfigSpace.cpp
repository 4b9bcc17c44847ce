/*
 * Fills the identity fields of a function's configuration header; derived devices define their own
 * registers on top of these.
 */
#include "devices/PciConfigSpace.h"

namespace vboard {

PciConfigSpace::PciConfigSpace(uint16_t deviceId, uint8_t revisionId, uint32_t classCode)
    : RegisterBlock(PCI_CONFIG_SPACE_SIZE) {
    Define(PCI_VENDOR_ID, 16, PCH_VENDOR_ID);
    Define(PCI_DEVICE_ID, 16, deviceId);
    Define(PCI_REVISION_ID, 8, revisionId);
    Define(PCI_CLASS_CODE, 24, classCode);
}

} // namespace vboard
