/*
 * Registers a guest-callable service that logs each reset request with its virtual time, then
 * places the one-entry interface and its PPI descriptor in the foundation's tables.
 */
#include "peers/ResetRequestPpiModel.h"

#include "pi/Guids.h"

#include <array>

namespace vboard {

ResetRequestPpiModel::ResetRequestPpiModel(PeiFoundation& foundation, const Clock& clock)
    : foundation_(foundation), clock_(clock) {
    // The handler captures this, so the object must keep its address while the guest can call it.
    const uint32_t request = foundation_.guest().AddServiceEntry(
        "ResetRequestPpi.RequestReset",
        [this](ServiceArgs args) {
            if (args[0] != interface_) {
                foundation_.defects().Add(
                    "RequestReset was called without the reset-request PPI's own address");
            }
            requests_.push_back(ResetRequestRecord{args[1], clock_.Now()});
            return uint64_t{0};
        },
        ServiceKind::Leaf);
    interface_ = foundation_.tables().Place(std::array<uint32_t, 1>{request});
    list_ = PlacePpiList(foundation_.tables(), RESET_REQUEST_PPI_GUID, interface_);
}

} // namespace vboard
