/*
 * Defines the command register, limited to two writable bits, and a notice register that keeps any
 * value.
 */
#include "devices/MeAuxFunction.h"

namespace vboard {

MeAuxFunction::MeAuxFunction(uint16_t deviceId, uint8_t revisionId, uint32_t classCode)
    : PciConfigSpace(deviceId, revisionId, classCode) {
    Define(PCI_COMMAND, 16, 0, PCI_COMMAND_MEMORY_SPACE | PCI_COMMAND_BUS_MASTER);
    Define(ME_DISABLE_NOTICE, 32, 0, 0xFFFFFFFF);
}

} // namespace vboard
