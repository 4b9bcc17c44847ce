// Memory fills of the memory-initialisation code. The fills write
// plain memory a byte at a time, so a destination need not be aligned to its element width.
#include "core/MemoryString.h"
#include "memory/MemoryInitServices.h"

namespace {

void FillElements(void* destination, uint32_t count, uint32_t value, uint32_t width) {
    auto* bytes = static_cast<uint8_t*>(destination);
    for (uint32_t element = 0; element < count; ++element) {
        for (uint32_t byte = 0; byte < width; ++byte) {
            bytes[element * width + byte] = static_cast<uint8_t>(value >> (8 * byte));
        }
    }
}

} // namespace

void* SetMem8(void* destination, uint32_t length, uint32_t value) {
    MemFill(destination, length, static_cast<uint8_t>(value));
    return destination;
}

void* SetMem16(void* destination, uint32_t count, uint32_t value) {
    FillElements(destination, count, value, 2);
    return destination;
}

void* SetMem32(void* destination, uint32_t count, uint32_t value) {
    FillElements(destination, count, value, 4);
    return destination;
}
