/*
 * Offers the guest a two-function table and logs both kinds of call in one list, so their relative
 * order is kept. With no interface pointer passed, Start's value is args[0].
 */
#include "peers/OverrideGatePpiModel.h"

#include "pi/Guids.h"

#include <array>

namespace vboard {

OverrideGatePpiModel::OverrideGatePpiModel(PeiFoundation& foundation, uint8_t blocked) {
    Guest& guest = foundation.guest();
    const uint32_t start = guest.AddServiceEntry(
        "OverrideGatePpi.OverrideGateStart",
        [this](ServiceArgs args) {
            calls_.push_back({OverrideGateCall::Kind::Start, args[0]});
            return uint64_t{0};
        },
        ServiceKind::Leaf);
    const uint32_t isBlocked = guest.AddServiceEntry(
        "OverrideGatePpi.OverrideGateBlocked",
        [this, blocked](ServiceArgs) {
            // For this kind the record holds the answer given, not an argument.
            calls_.push_back({OverrideGateCall::Kind::Blocked, blocked});
            return uint64_t{blocked};
        },
        ServiceKind::Leaf);
    const uint32_t interface = foundation.tables().Place(std::array<uint32_t, 2>{start, isBlocked});
    list_ = PlacePpiList(foundation.tables(), OVERRIDE_GATE_PPI_GUID, interface);
}

} // namespace vboard
