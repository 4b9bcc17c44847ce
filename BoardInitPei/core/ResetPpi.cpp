/*
 * Publishes a reset PPI whose one function writes 0x0E to port 0xCF9 and then never returns.
 */
#include "core/ResetPpi.h"

#include "core/HwAccess.h"
#include "pi/Guids.h"

constexpr uint16_t RESET_CONTROL_PORT = 0xCF9;
constexpr uint8_t RESET_CONTROL_SYSTEM_RESET = 1u << 1;
constexpr uint8_t RESET_CONTROL_RESET_CPU = 1u << 2;
constexpr uint8_t RESET_CONTROL_FULL = 1u << 3;
constexpr uint8_t RESET_CONTROL_FULL_RESET =
    RESET_CONTROL_SYSTEM_RESET | RESET_CONTROL_RESET_CPU | RESET_CONTROL_FULL;
static_assert(RESET_CONTROL_FULL_RESET == 0x0E);

void ResetSystemByCf9(PeiServices*) {
    IoWrite8(RESET_CONTROL_PORT, RESET_CONTROL_FULL_RESET);
    // The processor may run on for a while before the reset takes hold. DeadLoop can be released
    // by a debugger, so the outer loop enters it again and keeps the noreturn promise.
    for (;;) {
        DeadLoop();
    }
}

void DeadLoop() {
    // Volatile forces a fresh read on each pass, so a value changed from outside ends the loop.
    volatile uint32_t release = 0;
    while (release == 0) {
    }
}

constexpr ResetPpi ModuleResetPpi = {ResetSystemByCf9};

constexpr PpiDescriptor ResetPpiList = {PPI_DESCRIPTOR_PPI | PPI_DESCRIPTOR_TERMINATE_LIST,
                                        &RESET_PPI_GUID, &ModuleResetPpi};
