/*
 * Builds a guest-callable table in which the last entry does the work and the others report a
 * defect and answer unsupported. The working entry logs its request value and zeroes two guest
 * outputs.
 */
#include "peers/ExternalTuningPpiModel.h"

#include "pi/Guids.h"

#include <array>
#include <string>

namespace vboard {

ExternalTuningPpiModel::ExternalTuningPpiModel(PeiFoundation& foundation)
    : foundation_(foundation) {
    Guest& guest = foundation_.guest();
    std::array<uint32_t, EXTERNAL_TUNING_ENTRIES> entries{};
    // The bound leaves out the last slot: indexes 0 to 7 get the defect handler, and index 8, at 8
    // * 4 = 0x20, is filled below.
    for (uint32_t index = 0; index + 1 < EXTERNAL_TUNING_ENTRIES; ++index) {
        entries[index] = guest.AddServiceEntry(
            "ExternalTuningPpi.Entry" + std::to_string(index),
            [this, index](ServiceArgs) {
                foundation_.defects().Add("the module called ExternalTuningPpi entry " +
                                          std::to_string(index) + "; it only uses offset 0x20");
                return uint64_t{STATUS_UNSUPPORTED};
            },
            ServiceKind::Leaf);
    }
    entries.back() = guest.AddServiceEntry(
        "ExternalTuningPpi.Tune",
        [this](ServiceArgs args) {
            calls_.push_back({args[1]});
            if (args[0] != interface_) {
                foundation_.defects().Add("ExternalTuningPpi was called without its own address");
            }
            // Both addresses must be writable guest memory, because they are written on every
            // call, even one with a wrong first argument.
            for (const uint32_t output : {args[2], args[3]}) {
                foundation_.guest().Write<uint32_t>(output, 0);
            }
            return uint64_t{STATUS_SUCCESS};
        },
        ServiceKind::Leaf);
    interface_ = foundation_.tables().Place(entries);
    list_ = PlacePpiList(foundation_.tables(), EXTERNAL_TUNING_PPI_GUID, interface_);
}

} // namespace vboard
