/*
 * Answers the guest's question whether an update capsule is pending from a state fixed at
 * construction. The constructor builds a three-entry table with the real handler in the middle and
 * defect-reporting handlers on both sides.
 */
#include "peers/CapsulePpiModel.h"

#include "pi/Guids.h"

#include <array>
#include <string>

namespace vboard {

CapsulePpiModel::CapsulePpiModel(PeiFoundation& foundation, CapsuleState state)
    : foundation_(foundation), state_(state) {
    Guest& guest = foundation_.guest();
    const auto unexpected = [this](std::string name) {
        return foundation_.guest().AddServiceEntry(
            "CapsulePpi." + name,
            [this, name](ServiceArgs) {
                // The handler holds its own copy of name, since the parameter is gone by the time
                // the guest calls.
                foundation_.defects().Add("the module called CapsulePpi." + name +
                                          "; it only uses CheckCapsuleUpdate");
                return uint64_t{STATUS_UNSUPPORTED};
            },
            ServiceKind::Leaf);
    };
    const uint32_t check = guest.AddServiceEntry(
        "CapsulePpi.CheckCapsuleUpdate",
        [this](ServiceArgs args) {
            ++checks_;
            // The first argument here is the PEI services pointer, not the PPI's own address; a
            // mismatch is reported, yet the call is counted and answered as usual.
            if (args[0] != foundation_.ServicesPointer()) {
                foundation_.defects().Add(
                    "CheckCapsuleUpdate was called without the PEI services pointer");
            }
            return uint64_t{state_ == CapsuleState::Pending ? STATUS_SUCCESS : STATUS_NOT_FOUND};
        },
        ServiceKind::Leaf);
    interface_ = foundation_.tables().Place(
        std::array<uint32_t, 3>{unexpected("Coalesce"), check, unexpected("CapsuleProcessing")});
    list_ = PlacePpiList(foundation_.tables(), CAPSULE_PPI_GUID, interface_);
}

} // namespace vboard
