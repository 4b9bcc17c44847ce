// Two services the memory-initialisation code uses as plain pass-throughs: each returns one of
// its arguments and does nothing else.
#include "memory/MemoryInitServices.h"

uint32_t ReturnSecondArgument(uint32_t first, uint32_t second) {
    static_cast<void>(first);
    return second;
}

uint32_t ReturnThirdArgument(uint32_t first, uint32_t second, uint32_t third) {
    static_cast<void>(first);
    static_cast<void>(second);
    return third;
}
