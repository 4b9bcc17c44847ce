// The PE tests' fixture image running in Unicorn at its base: flash read-only, a RAM region for
// the stack and the request, and a device window whose every access is recorded together with
// the address of the instruction that made it.
#pragma once

#include "pe/fixture/FixtureRequest.h"

#include <unicorn/unicorn.h>

#include <cstdint>
#include <vector>

struct MmioAccess {
    uint32_t Instruction;
    bool Write;
    uint32_t Offset;
    uint32_t Size;
    uint64_t Value;
    bool operator==(const MmioAccess&) const = default;
};

class FixtureMachine {
public:
    static constexpr uint32_t RAM_BASE = 0x00100000;
    static constexpr uint32_t RAM_SIZE = 0x10000;
    static constexpr uint32_t MMIO_BASE = 0xFED00000;

    // What the device window reads at each 4-byte-aligned offset.
    static uint32_t MmioPattern(uint64_t offset) {
        return 0x9E3779B9u * static_cast<uint32_t>(offset + 1);
    }

    explicit FixtureMachine(const std::vector<uint8_t>& image);
    ~FixtureMachine();
    FixtureMachine(const FixtureMachine&) = delete;
    FixtureMachine& operator=(const FixtureMachine&) = delete;

    // Calls the fixture's entry point with the request placed at the bottom of RAM, and returns
    // the request as the fixture left it. Throws when the emulation fails or the call does not
    // come back with ESP and the callee-saved registers as the IA-32 convention demands.
    FixtureRequest Run(const FixtureRequest& request);

    void WriteRam(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> ReadRam(uint32_t address, uint32_t length);
    const std::vector<MmioAccess>& Mmio() const { return mmio_; }

private:
    static void OnInstruction(uc_engine*, uint64_t address, uint32_t, void* machine);
    static uint64_t OnMmioRead(uc_engine*, uint64_t offset, unsigned size, void* machine);
    static void OnMmioWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                            void* machine);

    uc_engine* engine_ = nullptr;
    uint32_t entry_ = 0;
    uint32_t instruction_ = 0;
    std::vector<MmioAccess> mmio_;
};
