/*
 * Follows pointers held inside policy records that were already copied: for each known link it
 * finds the owner's bytes, takes the 32-bit address in them and copies the record there from guest
 * memory.
 */
#include "ObserveLinkedRecords.h"

#include "pi/Guids.h"

#include <array>
#include <cstring>

namespace vboard {
namespace {

struct Link {
    Guid owner;
    uint32_t pointerOffset;
    uint32_t size;
};

constexpr std::array LINKS = {
    Link{CPU_POLICY_PPI_GUID, 12, 84}, // SmxBlock
};

} // namespace

std::vector<LinkedDataRecord> ObserveLinkedRecords(Guest& guest,
                                                   const std::vector<PpiDataRecord>& ppiData) {
    std::vector<LinkedDataRecord> records;
    for (const Link& link : LINKS) {
        for (const PpiDataRecord& owner : ppiData) {
            // The owner must hold the whole pointer: offset 12 needs at least 16 bytes, so a
            // record reported without bytes is passed over.
            if (std::memcmp(&owner.guid, &link.owner, sizeof(Guid)) != 0 ||
                owner.data.size() < link.pointerOffset + sizeof(uint32_t)) {
                continue;
            }
            uint32_t address = 0;
            // memcpy works at offsets not aligned for a uint32_t.
            std::memcpy(&address, owner.data.data() + link.pointerOffset, sizeof(address));
            if (address == 0) {
                continue;
            }
            // A pointer into unmapped memory: the record is reported without bytes.
            records.push_back({owner.guid, link.pointerOffset, address,
                               CopyGuestBytes(guest, address, link.size)});
        }
    }
    return records;
}

} // namespace vboard
