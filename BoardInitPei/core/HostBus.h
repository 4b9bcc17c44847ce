// What the host build's primitives call: the virtual board's bus, linked into the same i686
// process. The image build never sees this header; there the primitives are instructions.
//
// A read primitive first notes its own return address: the board names the module function that
// polls a register by it, as the image backend does from the guest's stack.
#pragma once

#include <cstdint>

extern "C" {
uint32_t HostBusIoRead(uint16_t port, uint32_t width);
void HostBusIoWrite(uint16_t port, uint32_t width, uint32_t value);
uint64_t HostBusMemRead(uint32_t address, uint32_t width);
void HostBusMemWrite(uint32_t address, uint32_t width, uint64_t value);
void HostBusCpuid(uint32_t leaf, uint32_t registers[4]);
uint64_t HostBusReadMsr(uint32_t index);
void HostBusWriteMsr(uint32_t index, uint64_t value);
uint64_t HostBusReadTsc();
bool HostBusRdRand(uint32_t* value);
uint32_t HostBusReadCr4();
void HostBusWriteCr4(uint32_t value);
uint32_t HostBusGetSec(uint32_t eax, uint32_t ebx);
void HostBusReadIdtr(uint16_t* limit, uint32_t* base);
void HostBusNoteCaller(const void* returnAddress);
}
