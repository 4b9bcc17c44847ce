/*
 * Opens and closes one 32-bit x86 engine and turns its error codes into exceptions, except on
 * closing, since a destructor must not throw.
 */
#include "image/Unicorn.h"

#include <stdexcept>
#include <string>

namespace vboard {

void CheckUnicorn(uc_err error, std::string_view what) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error("emulator: " + std::string(what) + ": " + uc_strerror(error));
    }
}

Unicorn::Unicorn() {
    CheckUnicorn(uc_open(UC_ARCH_X86, UC_MODE_32, &engine_), "opening an IA-32 engine");
}

Unicorn::~Unicorn() {
    uc_close(engine_);
}

uint32_t Unicorn::Read(uc_x86_reg reg) const {
    // Takes registers of up to 32 bits; a wider one would overrun the variable.
    uint32_t value = 0;
    CheckUnicorn(uc_reg_read(engine_, reg, &value), "reading a register");
    return value;
}

void Unicorn::Write(uc_x86_reg reg, uint32_t value) {
    CheckUnicorn(uc_reg_write(engine_, reg, &value), "writing a register");
}

} // namespace vboard
