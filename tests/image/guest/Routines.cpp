/*
 * Each routine turns what it was given by the hardware or by a called service into a return value
 * or stored words, so a wrong answer shows up in its result. No state is kept between calls, but
 * the order of accesses inside a routine is part of its behaviour, because the tests compare bus
 * traces record by record.
 */
#include "Routines.h"

#include "core/HwAccess.h"

namespace guest {

uint32_t HardwareSequence(uint32_t device) {
    IoWrite8(0x80, 0x5A);
    const uint8_t status = IoRead8(0x61);
    IoWrite16(0x64, 0xBEEF);
    const uint32_t word = IoRead32(0x60);
    const uint32_t id = MmioRead32(device);
    MmioWrite32(device + 4, id + 1);
    const uint64_t wide = MmioRead64(device + 8);
    MmioWrite64(device + 16, wide + 1);
    uint32_t eax = 0;
    uint32_t ebx = 0;
    Cpuid(1, &eax, &ebx, nullptr, nullptr);
    const uint64_t tsc = ReadTsc();
    const uint64_t apicBase = ReadMsr64(0x1B);
    // The OR keeps the other bits as read: 0xFEE00900 already has 0x800 set and is written back
    // unchanged.
    WriteMsr64(0x1B, apicBase | 0x800);
    return status ^ word ^ id ^ static_cast<uint32_t>(wide >> 32) ^ eax ^ ebx ^
           static_cast<uint32_t>(tsc) ^ static_cast<uint32_t>(apicBase);
}

uint32_t WriteThenRead(uint32_t address, uint32_t value) {
    MmioWrite32(address, value);
    return MmioRead32(address);
}

void ProcessorState(uint32_t* out) {
    WriteCr4(ReadCr4() | 0x4000);
    out[0] = ReadCr4();
    out[1] = GetSecCapabilitiesLeaf();
    uint32_t random = 0;
    out[2] = TryRdRand32(&random) ? 1 : 0;
    out[3] = random;
    IdtrImage idtr{};
    ReadIdtr(&idtr);
    out[4] = idtr.Limit;
    out[5] = idtr.Base;
}

uint32_t CountRdRandFailures(uint32_t attempts) {
    uint32_t failures = 0;
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        uint32_t value = 0;
        failures += TryRdRand32(&value) ? 0 : 1;
    }
    return failures;
}

uint32_t PollPort(uint32_t port, uint32_t reads) {
    uint32_t seen = 0;
    for (uint32_t read = 0; read < reads; ++read) {
        seen |= IoRead8(static_cast<uint16_t>(port));
        CpuPause();
    }
    return seen;
}

uint32_t CallService(Service2 service, uint32_t a, uint32_t b) {
    // The arithmetic needs control back after the service: a result of 10 becomes 21.
    return service(a, b) * 2 + 1;
}

uint32_t CallWithEightArguments(Service8 service) {
    return service(1, 2, 3, 4, 5, 6, 7, 8) + 1;
}

uint32_t Relay(Service2 service, uint32_t depth) {
    // If the service calls Relay with its first argument, depth 2 gives 1000 + 1 + 2 = 1003.
    return depth == 0 ? 1000 : service(depth - 1, 0) + depth;
}

uint64_t Scale64(uint64_t value, uint32_t factor) {
    return value * factor;
}

uint32_t HiddenRdtscBytes() {
    uint32_t value;
    // Little-endian order stores the immediate as 0F 31 00 00.
    asm volatile("movl $0x310F, %0" : "=a"(value));
    return value;
}

uint32_t Recurse(uint32_t depth) {
    volatile uint8_t frame[512];
    for (auto& byte : frame) {
        byte = static_cast<uint8_t>(depth);
    }
    const uint32_t below = depth == 0 ? 0 : Recurse(depth - 1);
    // Reading the frame after the inner call keeps all levels on the stack at once; depth 2
    // returns 4 + 2 + 0 = 6.
    return frame[0] + frame[511] + below;
}

} // namespace guest
