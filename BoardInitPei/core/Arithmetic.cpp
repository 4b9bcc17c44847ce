// 64-bit arithmetic on a 32-bit processor. Division uses the processor's 64-by-32 `div` in two
// steps, so nothing here needs the compiler's 64-bit division helpers (which are built on it).
#include "core/Arithmetic.h"

uint64_t Mul64x64(uint64_t a, uint64_t b) {
    return a * b;
}

uint64_t Mul64x32(uint64_t a, uint32_t b) {
    return a * b;
}

uint64_t Div64x32Rem(uint64_t dividend, uint32_t divisor, uint32_t* remainder) {
    const uint32_t dividendHigh = static_cast<uint32_t>(dividend >> 32);
    const uint32_t dividendLow = static_cast<uint32_t>(dividend);
    uint32_t quotientHigh;
    uint32_t quotientLow;
    uint32_t rest;
    asm("divl %[divisor]"
        : "=a"(quotientHigh), "=d"(rest)
        : "a"(dividendHigh), "d"(0u), [divisor] "rm"(divisor));
    asm("divl %[divisor]"
        : "=a"(quotientLow), "=d"(rest)
        : "a"(dividendLow), "d"(rest), [divisor] "rm"(divisor));
    if (remainder != nullptr) {
        *remainder = rest;
    }
    return (static_cast<uint64_t>(quotientHigh) << 32) | quotientLow;
}

uint64_t Div64x32(uint64_t dividend, uint32_t divisor) {
    return Div64x32Rem(dividend, divisor, nullptr);
}

// divisor * quotient, and whether the product needs more than 64 bits (quotient < 2^32).
static uint64_t MultiplyChecked(uint64_t divisor, uint32_t quotient, bool* overflow) {
    const uint64_t low = Mul64x32(divisor & 0xFFFFFFFFu, quotient);
    const uint64_t high = Mul64x32(divisor >> 32, quotient) + (low >> 32);
    *overflow = (high >> 32) != 0;
    return (high << 32) | (low & 0xFFFFFFFFu);
}

uint64_t Div64x64Rem(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
    if ((divisor >> 32) == 0) {
        uint32_t rest;
        const uint64_t quotient = Div64x32Rem(dividend, static_cast<uint32_t>(divisor), &rest);
        if (remainder != nullptr) {
            *remainder = rest;
        }
        return quotient;
    }
    // Shifting both until the divisor fits in 32 bits leaves it normalised (bit 31 set), so the
    // estimate is the true quotient or one above it.
    uint64_t shiftedDivisor = divisor;
    uint64_t shiftedDividend = dividend;
    while ((shiftedDivisor >> 32) != 0) {
        shiftedDivisor >>= 1;
        shiftedDividend >>= 1;
    }
    uint32_t quotient =
        static_cast<uint32_t>(Div64x32(shiftedDividend, static_cast<uint32_t>(shiftedDivisor)));
    bool overflow;
    uint64_t product = MultiplyChecked(divisor, quotient, &overflow);
    if (overflow || product > dividend) {
        quotient -= 1;
        product -= divisor;
    }
    if (remainder != nullptr) {
        *remainder = dividend - product;
    }
    return quotient;
}

uint64_t ShiftLeft64(uint64_t value, uint32_t count) {
    return value << (count & 63);
}

uint64_t ShiftRight64(uint64_t value, uint32_t count) {
    return value >> (count & 63);
}

int32_t HighBitIndex32(uint32_t value) {
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}

int32_t LowBitIndex32(uint32_t value) {
    return value == 0 ? -1 : __builtin_ctz(value);
}

uint32_t HighestPowerOfTwo32(uint32_t value) {
    return value == 0 ? 0 : 1u << HighBitIndex32(value);
}
