#include "guest/HostBusBinding.h"

#include "core/HostBus.h"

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
    return BoundBus().MemRead(address, width);
}

void HostBusMemWrite(uint32_t address, uint32_t width, uint64_t value) {
    BoundBus().MemWrite(address, width, value);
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
