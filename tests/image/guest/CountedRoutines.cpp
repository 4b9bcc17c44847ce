/*
 * Holds fixed instruction sequences in naked functions, so no compiler-made prologue changes the
 * count and RET is written out.
 */
#include "CountedRoutines.h"

namespace guest {

[[gnu::naked]] uint64_t TscThenNops() {
    asm("rdtsc\n\t"
        "nop\n\t"
        "nop\n\t"
        "nop\n\t"
        "nop\n\t"
        "ret");
}

[[gnu::naked]] uint32_t RdRandThenNops() {
    asm("rdrand %eax\n\t"
        "nop\n\t"
        "nop\n\t"
        "ret");
}

} // namespace guest
