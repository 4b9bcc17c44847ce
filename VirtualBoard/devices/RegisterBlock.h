// A block of little-endian registers: power-on contents, which bits the bus may write, which bits
// a written 1 clears, and hooks for registers whose writes move decodes or start something.
// Bytes never defined read as their power-on value 0 and ignore writes (reserved space).
//
// The three arrays (contents, writable bits, write-1-to-clear bits) are taken from the current
// RegisterStore when there is one and given back to it zeroed: the block notes the pages it
// defined or set, which are the only ones a bus write can change.
#pragma once

#include "bus/Device.h"
#include "devices/RegisterStore.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vboard {

class RegisterBlock : public MmioDevice {
public:
    using WriteHook = std::function<void()>;

    explicit RegisterBlock(uint32_t size);
    ~RegisterBlock() override;
    RegisterBlock(const RegisterBlock&) = delete;
    RegisterBlock& operator=(const RegisterBlock&) = delete;

    // The register of `width` bits at `offset`: its power-on value, the bits a write stores and
    // the bits a written 1 clears (write-1-to-clear status).
    void Define(uint32_t offset, unsigned width, uint64_t powerOn, uint64_t writable = 0,
                uint64_t writeOneToClear = 0);
    // Runs `hook` after every bus write that touches a byte of [offset, offset + length).
    void OnWrite(uint32_t offset, uint32_t length, WriteHook hook);

    // What a read returns; bytes past the block read as all ones.
    uint64_t Get(uint32_t offset, unsigned width) const;
    // The hardware's own update of its state (status set by an event, a scenario's power-on
    // state): masks and hooks do not apply.
    void Set(uint32_t offset, unsigned width, uint64_t value);

    uint64_t MmioRead(uint32_t offset, unsigned width) override { return Get(offset, width); }
    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;

    uint32_t Size() const { return size_; }

private:
    struct Hook {
        uint32_t offset;
        uint32_t length;
        WriteHook run;
    };
    // The granule in which the block notes what it must zero before giving its arrays back.
    static constexpr uint32_t PAGE_SHIFT = 8;

    // Notes the pages of [offset, offset + count), which lie within the block.
    void MarkUsed(uint32_t offset, unsigned count);

    uint32_t size_;
    RegisterStore* store_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> writable_;
    std::vector<uint8_t> writeOneToClear_;
    std::vector<uint64_t> usedPages_; // one bit per page defined or set
    std::vector<Hook> hooks_;
};

} // namespace vboard
