/*
 * Checks a store conversion by decoding both sides with the board's own reader and comparing the
 * results. The source is decoded from a private copy whose header is patched first, so the
 * caller's record stays as it was. Its variables are then filtered down to those in state 0x3F,
 * and the converted store must hold the same list in the same order. Each mismatch is reported
 * through Finding().
 */
#include "StoreConversionCheck.h"

#include "FuzzChecks.h"
#include "firmware-volume/DefaultsFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz {
namespace {

constexpr size_t STORE_SIZE_OFFSET = 16;
constexpr uint8_t STATE_PRESENT = 0x3F;

uint32_t StoreSize(const std::vector<uint8_t>& store) {
    uint32_t size = 0;
    std::memcpy(&size, store.data() + STORE_SIZE_OFFSET, sizeof(size));
    return size;
}

// Guid is compared as raw bytes; state and attributes count too, so a copy that alters only those
// is a mismatch.
bool SameVariable(const vboard::StoreVariable& a, const vboard::StoreVariable& b) {
    return a.name == b.name && std::memcmp(&a.guid, &b.guid, sizeof(Guid)) == 0 &&
           a.state == b.state && a.attributes == b.attributes && a.data == b.data;
}

} // namespace

void CheckStoreConversion(const vboard::HobRecord& source, const vboard::HobRecord& converted) {
    if (source.data.size() < vboard::STORE_HEADER_BYTES ||
        converted.data.size() < vboard::STORE_HEADER_BYTES) {
        Finding("a store the conversion read or wrote has no room for its header");
    }
    // The reader ends a store at its Size: give it the end the conversion keeps to. The
    // conversion takes the store for authenticated by its HOB's name, whatever its Signature.
    std::vector<uint8_t> readable = source.data;
    // The sum is done in 64 bits because a Size of 0xFFFFFFFF would wrap to 0 in 32. A Size of
    // 0x1D becomes 0x20, then is capped at the bytes the HOB holds.
    const uint64_t rounded = (uint64_t{StoreSize(readable)} + 3) & ~uint64_t{3};
    const auto end = static_cast<uint32_t>(std::min<uint64_t>(rounded, readable.size()));
    std::memcpy(readable.data() + STORE_SIZE_OFFSET, &end, sizeof(end));
    std::memcpy(readable.data(), &vboard::AUTHENTICATED_STORE_SIGNATURE, sizeof(Guid));

    const auto variables = vboard::DecodeVariableStore(readable);
    const auto copied = vboard::DecodeVariableStore(converted.data);
    if (!variables || !copied) {
        Finding("a store the conversion read or wrote does not decode");
    }
    std::vector<vboard::StoreVariable> present;
    std::copy_if(variables->begin(), variables->end(), std::back_inserter(present),
                 [](const vboard::StoreVariable& v) { return v.state == STATE_PRESENT; });
    // The four-iterator form also compares lengths, so a missing or extra variable fails as well
    // as a changed or reordered one. The copy is not filtered, so an entry in another state shows
    // up here.
    if (!std::equal(present.begin(), present.end(), copied->begin(), copied->end(), SameVariable)) {
        Finding("the normal-format copy holds " + std::to_string(copied->size()) +
                " variables; the authenticated store has " + std::to_string(present.size()) +
                " in state 0x3F, or they differ");
    }
    if (StoreSize(converted.data) > converted.data.size()) {
        Finding("the normal-format copy's Size passes its HOB");
    }
}

} // namespace fuzz
