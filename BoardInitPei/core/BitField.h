// A register field named by its bits, as a datasheet's register table names it: bits High..Low
// of a word. Mask, Get and Put are constexpr, so a combined register value can be built from
// named fields and pinned by a static_assert to the literal the hardware needs.
#pragma once

#include "pi/PiTypes.h"

struct BitField {
    uint8_t High;
    uint8_t Low;

    constexpr uint64_t Width() const { return static_cast<uint64_t>(High - Low) + 1; }
    // The field's bits in place.
    constexpr uint64_t Mask() const {
        return (Width() >= 64 ? ~0ull : ((1ull << Width()) - 1)) << Low;
    }
    // The field's value in `word`, shifted down to bit 0, as a `Result`. The word is taken whole
    // whatever `Result` is, so Get<uint8_t>(register32) reads a field above bit 7 correctly.
    template <typename Result = uint64_t>
    constexpr Result Get(uint64_t word) const {
        return static_cast<Result>((word & Mask()) >> Low);
    }
    // `word` with the field replaced by `value`; bits of `value` beyond the field are dropped.
    template <typename Word>
    constexpr Word Put(Word word, uint64_t value) const {
        return static_cast<Word>((static_cast<uint64_t>(word) & ~Mask()) |
                                 ((value << Low) & Mask()));
    }
    // The field holding `value`, every other bit clear.
    constexpr uint64_t Value(uint64_t value) const { return (value << Low) & Mask(); }
};

// A one-bit field.
constexpr BitField Bit(uint8_t bit) {
    return BitField{bit, bit};
}

static_assert(BitField{12, 10}.Mask() == 0x1C00);
static_assert(BitField{12, 10}.Value(5) == 0x1400);
static_assert(BitField{12, 10}.Get<uint32_t>(0x1401) == 5);
static_assert(BitField{7, 4}.Put<uint8_t>(0xFF, 0) == 0x0F);
static_assert(BitField{63, 0}.Mask() == ~0ull);
static_assert(Bit(3).Mask() == 0x8);
static_assert(BitField{15, 8}.Get<uint8_t>(0x1234) == 0x12);
