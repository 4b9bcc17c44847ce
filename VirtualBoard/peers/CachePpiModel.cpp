/*
 * Gives the guest a callable cache PPI whose three entries only log what was asked. The
 * constructor registers the entries, places their addresses as a table and wraps that table in a
 * PPI list. Each call passes through CheckSelf before its request is appended, so the log keeps
 * call order.
 */
#include "peers/CachePpiModel.h"

#include "pi/Guids.h"

#include <array>
#include <string>

namespace vboard {

namespace {

// Low 0x80000000 with high 1 gives 0x180000000; widening before the shift keeps the high word from
// being lost.
uint64_t Wide(uint32_t low, uint32_t high) {
    return uint64_t{high} << 32 | low;
}

} // namespace

CachePpiModel::CachePpiModel(PeiFoundation& foundation) : foundation_(foundation) {
    Guest& guest = foundation_.guest();
    // SetCache's 64-bit base and length each take two stack words, low word first.
    const uint32_t set = guest.AddServiceEntry(
        "CachePpi.SetCache",
        [this](ServiceArgs args) {
            CheckSelf(args[0], "SetCache");
            requests_.push_back(
                {CacheRequest::Op::Set, Wide(args[1], args[2]), Wide(args[3], args[4]), args[5]});
            return uint64_t{STATUS_SUCCESS};
        },
        ServiceKind::Leaf);
    const uint32_t reset = guest.AddServiceEntry(
        "CachePpi.ResetCache",
        [this](ServiceArgs args) {
            CheckSelf(args[0], "ResetCache");
            requests_.push_back({CacheRequest::Op::Reset});
            return uint64_t{STATUS_SUCCESS};
        },
        ServiceKind::Leaf);
    const uint32_t activate = guest.AddServiceEntry(
        "CachePpi.ActivateCache",
        [this](ServiceArgs args) {
            CheckSelf(args[0], "ActivateCache");
            requests_.push_back({CacheRequest::Op::Activate});
            return uint64_t{STATUS_SUCCESS};
        },
        ServiceKind::Leaf);
    // The array order is the table layout the guest indexes. The handlers read interface_ through
    // this when called, so the model must stay at its address.
    interface_ = foundation_.tables().Place(std::array<uint32_t, 3>{set, reset, activate});
    list_ = PlacePpiList(foundation_.tables(), CACHE_PPI_GUID, interface_);
}

void CachePpiModel::CheckSelf(uint32_t self, std::string_view entry) {
    // A wrong pointer adds a defect but does not stop the call, which is still logged and answered
    // with success.
    if (self != interface_) {
        foundation_.defects().Add(std::string(entry) +
                                  " was called without the cache PPI's own address");
    }
}

} // namespace vboard
