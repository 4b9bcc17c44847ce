// Memory and ASCII routines. Word copies go through an unaligned, aliasing-safe 32-bit type:
// the processor handles unaligned accesses and the buffers may hold any type.
#include "core/MemoryString.h"

using UnalignedWord [[gnu::aligned(1), gnu::may_alias]] = uint32_t;

// Source and destination may overlap in either direction. With the destination above the source
// the bytes go from the end down; otherwise the copy runs upwards, which suits an overlap with the
// destination below because each word is read before anything is written over it.
void* MemCopy(void* destination, const void* source, uint32_t length) {
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    if (length == 0 || to == from) {
        return destination;
    }
    if (from < to && to < from + length) {
        // Overlap with the destination above: copy from the end so no source byte is overwritten
        // before it has been read.
        for (uint32_t index = length; index-- > 0;) {
            to[index] = from[index];
        }
        return destination;
    }
    uint32_t offset = 0;
    // The offset never exceeds the length, so this unsigned subtraction cannot wrap. For 10 bytes,
    // words are copied at offsets 0 and 4 and the byte loop takes offsets 8 and 9.
    for (; length - offset >= 4; offset += 4) {
        *reinterpret_cast<UnalignedWord*>(to + offset) =
            *reinterpret_cast<const UnalignedWord*>(from + offset);
    }
    for (; offset < length; ++offset) {
        to[offset] = from[offset];
    }
    return destination;
}

void* MemZero(void* buffer, uint32_t length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t offset = 0;
    for (; length - offset >= 4; offset += 4) {
        *reinterpret_cast<UnalignedWord*>(bytes + offset) = 0;
    }
    for (; offset < length; ++offset) {
        bytes[offset] = 0;
    }
    return buffer;
}

void* MemFill(void* buffer, uint32_t length, uint8_t value) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (uint32_t offset = 0; offset < length; ++offset) {
        bytes[offset] = value;
    }
    return buffer;
}

// Bytes compare as unsigned and the first difference decides: 0x80 against 0x7F gives 1. A length
// of zero counts as equal.
int32_t MemCompare(const void* first, const void* second, uint32_t length) {
    const auto* a = static_cast<const uint8_t*>(first);
    const auto* b = static_cast<const uint8_t*>(second);
    for (uint32_t offset = 0; offset < length; ++offset) {
        if (a[offset] != b[offset]) {
            return static_cast<int32_t>(a[offset]) - static_cast<int32_t>(b[offset]);
        }
    }
    return 0;
}

uint32_t AsciiLength(const char* string) {
    uint32_t length = 0;
    while (string[length] != '\0') {
        ++length;
    }
    return length;
}

int32_t AsciiCompareN(const char* first, const char* second, uint32_t maximum) {
    if (maximum == 0) {
        return 0;
    }
    // The loop stops with one character of the maximum still to compare, so the subtraction below
    // covers it. With a maximum of 3 the pointers advance at most twice.
    while (maximum > 1 && *first == *second && *first != '\0') {
        ++first;
        ++second;
        --maximum;
    }
    // Characters compare as signed here, unlike in MemCompare: 0x80 against 0x7F gives -128 - 127
    // = -255.
    return static_cast<int32_t>(static_cast<signed char>(*first)) -
           static_cast<int32_t>(static_cast<signed char>(*second));
}
