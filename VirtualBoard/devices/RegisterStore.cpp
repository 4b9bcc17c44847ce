/*
 * Recycles byte arrays by exact size, with a per-thread pointer choosing the store that new blocks
 * draw from. Scopes nest through that pointer: each saves the previous value and restores it, so
 * they must end in reverse order of construction.
 */
#include "devices/RegisterStore.h"

namespace vboard {

namespace {

thread_local RegisterStore* current = nullptr;

} // namespace

RegisterStore::Scope::Scope(RegisterStore& store) : outer_(current) {
    current = &store;
}

RegisterStore::Scope::~Scope() {
    current = outer_;
}

RegisterStore* RegisterStore::Current() {
    return current;
}

std::vector<uint8_t> RegisterStore::Take(size_t size) {
    const auto found = kept_.find(size);
    if (found == kept_.end() || found->second.empty()) {
        return std::vector<uint8_t>(size, 0);
    }
    std::vector<uint8_t> array = std::move(found->second.back());
    found->second.pop_back();
    return array;
}

void RegisterStore::Give(std::vector<uint8_t> array) {
    // Read before the move, which would leave `array` without the size it is filed under.
    const size_t size = array.size();
    kept_[size].push_back(std::move(array));
}

size_t RegisterStore::Kept() const {
    size_t count = 0;
    for (const auto& [size, arrays] : kept_) {
        count += arrays.size();
    }
    return count;
}

} // namespace vboard
