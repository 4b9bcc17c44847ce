#include "devices/RegisterBlock.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace vboard {

RegisterBlock::RegisterBlock(uint32_t size)
    : bytes_(size, 0), writable_(size, 0), writeOneToClear_(size, 0) {}

void RegisterBlock::Define(uint32_t offset, unsigned width, uint64_t powerOn, uint64_t writable,
                           uint64_t writeOneToClear) {
    const unsigned count = width / 8;
    if (uint64_t{offset} + count > bytes_.size()) {
        throw std::logic_error("register defined past the end of its block");
    }
    for (unsigned i = 0; i < count; ++i) {
        bytes_[offset + i] = static_cast<uint8_t>(powerOn >> (8 * i));
        writable_[offset + i] = static_cast<uint8_t>(writable >> (8 * i));
        writeOneToClear_[offset + i] = static_cast<uint8_t>(writeOneToClear >> (8 * i));
    }
}

void RegisterBlock::OnWrite(uint32_t offset, uint32_t length, WriteHook hook) {
    hooks_.push_back({offset, length, std::move(hook)});
}

uint64_t RegisterBlock::Get(uint32_t offset, unsigned width) const {
    uint64_t value = 0;
    // The registers are little-endian, as the host is.
    static_assert(std::endian::native == std::endian::little);
    if (uint64_t{offset} + width / 8 <= bytes_.size()) {
        std::memcpy(&value, &bytes_[offset], width / 8);
        return value;
    }
    for (unsigned i = 0; i < width / 8; ++i) {
        const uint64_t position = uint64_t{offset} + i;
        const uint64_t byte = position < bytes_.size() ? bytes_[position] : 0xFF;
        value |= byte << (8 * i);
    }
    return value;
}

void RegisterBlock::Set(uint32_t offset, unsigned width, uint64_t value) {
    for (unsigned i = 0; i < width / 8 && uint64_t{offset} + i < bytes_.size(); ++i) {
        bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void RegisterBlock::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    const unsigned count = width / 8;
    for (unsigned i = 0; i < count && uint64_t{offset} + i < bytes_.size(); ++i) {
        const uint32_t position = offset + i;
        const uint8_t written = static_cast<uint8_t>(value >> (8 * i));
        uint8_t& byte = bytes_[position];
        byte =
            static_cast<uint8_t>((byte & ~writable_[position]) | (written & writable_[position]));
        byte = static_cast<uint8_t>(byte & ~(written & writeOneToClear_[position]));
    }
    for (const Hook& hook : hooks_) {
        if (uint64_t{offset} < uint64_t{hook.offset} + hook.length &&
            hook.offset < uint64_t{offset} + count) {
            hook.run();
        }
    }
}

} // namespace vboard
