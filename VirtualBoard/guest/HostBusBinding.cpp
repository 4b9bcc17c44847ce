#include "guest/HostBusBinding.h"

#include "core/HostBus.h"
#include "guest/GuestDefect.h"
#include "guest/ModuleSymbols.h"

#include <stdexcept>

namespace vboard {

namespace {

struct Binding {
    Bus* bus = nullptr;
    Idtr idtr;
};

thread_local Binding current;

const Binding& Bound() {
    if (current.bus == nullptr) {
        throw std::logic_error("module hardware access with no board bus bound");
    }
    return current;
}

Bus& BoundBus() {
    return *Bound().bus;
}

// Below the device window the guest's memory is RAM, which the host build reaches through
// pointers, never through these primitives, or registers a model decodes there. A primitive's
// access to anything else is the module's defect, as on the image, where that memory is not
// mapped: it ends the boot before reaching the bus, named by the instruction after the call in
// the primitive (the image names the primitive's own access instruction, in the same function).
Bus& BusMapping(uint32_t address, bool write, uint32_t width, const void* returnAddress) {
    Bus& bus = BoundBus();
    if (address < DEVICE_MEMORY_BASE && !bus.DecodesMemory(address)) {
        const auto instruction = reinterpret_cast<uint32_t>(returnAddress);
        throw ModuleCodeDefect(UnmappedAccess(write, address, width / 8), instruction,
                               ModuleFunctionName(instruction));
    }
    return bus;
}

} // namespace

ScopedHostBus::ScopedHostBus(Bus& bus, Idtr idtr) {
    if (current.bus != nullptr) {
        throw std::logic_error("a board bus is already bound to the host module");
    }
    current = {&bus, idtr};
}

ScopedHostBus::~ScopedHostBus() {
    current = {};
}

} // namespace vboard

using vboard::Bound;
using vboard::BoundBus;

extern "C" {

uint32_t HostBusIoRead(uint16_t port, uint32_t width) {
    return BoundBus().IoRead(port, width);
}

void HostBusIoWrite(uint16_t port, uint32_t width, uint32_t value) {
    BoundBus().IoWrite(port, width, value);
}

uint64_t HostBusMemRead(uint32_t address, uint32_t width) {
    return vboard::BusMapping(address, false, width, __builtin_return_address(0))
        .MemRead(address, width);
}

void HostBusMemWrite(uint32_t address, uint32_t width, uint64_t value) {
    vboard::BusMapping(address, true, width, __builtin_return_address(0))
        .MemWrite(address, width, value);
}

void HostBusCpuid(uint32_t leaf, uint32_t registers[4]) {
    const auto result = BoundBus().Cpuid(leaf);
    for (unsigned i = 0; i < 4; ++i) {
        registers[i] = result[i];
    }
}

uint64_t HostBusReadMsr(uint32_t index) {
    return BoundBus().ReadMsr(index);
}
void HostBusWriteMsr(uint32_t index, uint64_t value) {
    BoundBus().WriteMsr(index, value);
}
uint64_t HostBusReadTsc() {
    return BoundBus().ReadTsc();
}
bool HostBusRdRand(uint32_t* value) {
    return BoundBus().RdRand(value);
}
uint32_t HostBusReadCr4() {
    return BoundBus().Cr4();
}
void HostBusWriteCr4(uint32_t value) {
    BoundBus().SetCr4(value);
}
uint32_t HostBusGetSec(uint32_t eax, uint32_t ebx) {
    return BoundBus().GetSec(eax, ebx);
}

// Host code addresses are 32-bit: the host programs are i686.
void HostBusNoteCaller(const void* returnAddress) {
    BoundBus().NoteCaller(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(returnAddress)));
}

void HostBusReadIdtr(uint16_t* limit, uint32_t* base) {
    const vboard::Idtr& idtr = Bound().idtr;
    *limit = idtr.limit;
    *base = idtr.base;
}
}
