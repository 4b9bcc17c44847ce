// The board-services code region: each board service that may call back into the guest is an
// address there at which emulation stops (an emulator exit), so the board runs it between two
// emulation runs and never inside a hook; a leaf service is answered by a code hook at its entry
// instead, without stopping. The first address is the return sentinel that every board call into
// the guest pushes as its return address.
#pragma once

#include "guest/Guest.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vboard {

struct BoardService {
    uint32_t entry;
    std::string name;
    ServiceHandler handler;
    bool leaf; // never calls into the guest: answered in a hook, not an exit
};

class ServiceTable {
public:
    ServiceTable(uint32_t base, uint32_t size) : base_(base), size_(size) {}

    uint32_t Sentinel() const { return base_; }
    // The new service's entry; throws std::length_error when the region is full.
    uint32_t Add(std::string name, ServiceHandler handler, bool leaf);
    const BoardService* Find(uint32_t entry) const;
    // Drops every service: the next one added gets the first entry again.
    void Clear() { services_.clear(); }
    // The sentinel and every entry but the leaves': where emulation must stop.
    std::vector<uint64_t> Exits() const;

private:
    static constexpr uint32_t ENTRY_SPACING = 16;

    uint32_t base_;
    uint32_t size_;
    // By entry address. A deque, because a handler may add services while it runs.
    std::deque<BoardService> services_;
};

} // namespace vboard
