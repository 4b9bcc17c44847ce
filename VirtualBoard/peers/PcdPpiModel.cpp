/*
 * Fills a guest function table in which one slot logs 16-bit sets and the remaining slots report a
 * defect naming their index and byte offset, so a call to entry 3 is reported at offset 12.
 */
#include "peers/PcdPpiModel.h"

#include "pi/Guids.h"
#include "pi/PiPpi.h"

#include <array>
#include <string>

namespace vboard {

PcdPpiModel::PcdPpiModel(PeiFoundation& foundation) : foundation_(foundation) {
    // If the Set16 index lay outside the table, the loop would never reach it and no slot would
    // record sets.
    static_assert(PCD_PPI_ENTRY_COUNT > PCD_PPI_ENTRIES_BEFORE_SET16);
    Guest& guest = foundation_.guest();
    std::array<uint32_t, PCD_PPI_ENTRY_COUNT> entries{};
    for (uint32_t index = 0; index < PCD_PPI_ENTRY_COUNT; ++index) {
        if (index == PCD_PPI_ENTRIES_BEFORE_SET16) {
            // Set16(token number, value): the value fills a stack word of its own.
            entries[index] = guest.AddServiceEntry(
                "PcdPpi.Set16",
                [this](ServiceArgs args) {
                    // Only the low half of the stack word is the value: 0x12345678 is recorded as
                    // 0x5678.
                    calls_.push_back({args[0], static_cast<uint16_t>(args[1])});
                    return uint64_t{STATUS_SUCCESS};
                },
                ServiceKind::Leaf);
            continue;
        }
        entries[index] = guest.AddServiceEntry(
            "PcdPpi.Entry" + std::to_string(index),
            [this, index](ServiceArgs) {
                foundation_.defects().Add("the module called PCD PPI entry " +
                                          std::to_string(index) + " (offset " +
                                          std::to_string(index * 4) + "); it only uses Set16");
                return uint64_t{STATUS_UNSUPPORTED};
            },
            ServiceKind::Leaf);
    }
    interface_ = foundation_.tables().Place(entries);
    list_ = PlacePpiList(foundation_.tables(), PCD_PPI_GUID, interface_);
}

} // namespace vboard
