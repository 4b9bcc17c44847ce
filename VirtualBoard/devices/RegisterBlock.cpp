/*
 * Keeps a block's registers as three parallel byte arrays: contents, bits a bus write stores, and
 * bits a written 1 clears. Define fills all three and Set changes the contents alone, both marking
 * the pages they touch. MmioWrite goes through the masks and then runs the overlapping hooks. The
 * page marks serve the destructor, which zeroes just those pages before handing the arrays back to
 * the store that was current at construction.
 */
#include "devices/RegisterBlock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace vboard {

namespace {

std::vector<uint8_t> ZeroArray(RegisterStore* store, uint32_t size) {
    return store != nullptr ? store->Take(size) : std::vector<uint8_t>(size, 0);
}

} // namespace

// The store is declared ahead of the arrays, so it is set before ZeroArray uses it. The bitmap
// size rounds up twice: 64 KiB is 256 pages of 256 bytes, hence 4 words.
RegisterBlock::RegisterBlock(uint32_t size)
    : size_(size), store_(RegisterStore::Current()), bytes_(ZeroArray(store_, size)),
      writable_(ZeroArray(store_, size)), writeOneToClear_(ZeroArray(store_, size)),
      usedPages_((((size_t{size} + (1u << PAGE_SHIFT) - 1) >> PAGE_SHIFT) + 63) / 64, 0) {}

RegisterBlock::~RegisterBlock() {
    if (store_ == nullptr) {
        return;
    }
    constexpr uint32_t PAGE = 1u << PAGE_SHIFT;
    for (size_t word = 0; word < usedPages_.size(); ++word) {
        for (uint64_t pages = usedPages_[word]; pages != 0; pages &= pages - 1) {
            const uint32_t start =
                static_cast<uint32_t>((word * 64 + std::countr_zero(pages)) * PAGE);
            // The last page may be partial: with a size of 0x120, page 1 starts at 0x100 and has
            // 0x20 bytes.
            const uint32_t length = std::min(PAGE, size_ - start);
            for (std::vector<uint8_t>* array : {&bytes_, &writable_, &writeOneToClear_}) {
                std::memset(array->data() + start, 0, length);
            }
        }
    }
    store_->Give(std::move(bytes_));
    store_->Give(std::move(writable_));
    store_->Give(std::move(writeOneToClear_));
}

// `count` must be at least 1, since the last byte is found by subtracting one; both callers return
// early otherwise. Offset 0xFE with count 4 marks pages 0 and 1.
void RegisterBlock::MarkUsed(uint32_t offset, unsigned count) {
    for (uint32_t page = offset >> PAGE_SHIFT; page <= (offset + count - 1) >> PAGE_SHIFT; ++page) {
        usedPages_[page / 64] |= uint64_t{1} << (page % 64);
    }
}

void RegisterBlock::Define(uint32_t offset, unsigned width, uint64_t powerOn, uint64_t writable,
                           uint64_t writeOneToClear) {
    const unsigned count = width / 8;
    if (count == 0) {
        return;
    }
    // The sum is taken in 64 bits so that an offset near 4 GiB cannot wrap and pass.
    if (uint64_t{offset} + count > size_) {
        throw std::logic_error("register defined past the end of its block");
    }
    MarkUsed(offset, count);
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
    if (uint64_t{offset} + width / 8 <= size_) {
        // A copy of constant length for each access width is a single load, not a call.
        const uint8_t* bytes = &bytes_[offset];
        switch (width) {
        case 8:
            return bytes[0];
        case 16:
            std::memcpy(&value, bytes, 2);
            return value;
        case 32:
            std::memcpy(&value, bytes, 4);
            return value;
        case 64:
            std::memcpy(&value, bytes, 8);
            return value;
        default:
            std::memcpy(&value, bytes, width / 8);
            return value;
        }
    }
    // Reached when the read runs past the end: a 32-bit read starting two bytes before it has
    // 0xFFFF in its upper half.
    for (unsigned i = 0; i < width / 8; ++i) {
        const uint64_t position = uint64_t{offset} + i;
        const uint64_t byte = position < size_ ? bytes_[position] : 0xFF;
        value |= byte << (8 * i);
    }
    return value;
}

void RegisterBlock::Set(uint32_t offset, unsigned width, uint64_t value) {
    if (offset >= size_ || width < 8) {
        return;
    }
    const unsigned count =
        static_cast<unsigned>(std::min<uint64_t>(width / 8, uint64_t{size_} - offset));
    MarkUsed(offset, count);
    for (unsigned i = 0; i < count; ++i) {
        bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void RegisterBlock::MmioWrite(uint32_t offset, unsigned width, uint64_t value) {
    const unsigned count = width / 8;
    for (unsigned i = 0; i < count && uint64_t{offset} + i < size_; ++i) {
        const uint32_t position = offset + i;
        const uint8_t written = static_cast<uint8_t>(value >> (8 * i));
        uint8_t& byte = bytes_[position];
        // With contents 0xF0, writable 0x0F and write-1-to-clear 0x80, writing 0x85 first gives
        // 0xF5, then clears bit 7 to leave 0x75.
        byte =
            static_cast<uint8_t>((byte & ~writable_[position]) | (written & writable_[position]));
        byte = static_cast<uint8_t>(byte & ~(written & writeOneToClear_[position]));
    }
    // Hooks run once all bytes are stored, so they see the whole write. They must not call
    // OnWrite, which could reallocate the list under this loop.
    for (const Hook& hook : hooks_) {
        if (uint64_t{offset} < uint64_t{hook.offset} + hook.length &&
            hook.offset < uint64_t{offset} + count) {
            hook.run();
        }
    }
}

} // namespace vboard
