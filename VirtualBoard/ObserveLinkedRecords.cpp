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
            if (std::memcmp(&owner.guid, &link.owner, sizeof(Guid)) != 0 ||
                owner.data.size() < link.pointerOffset + sizeof(uint32_t)) {
                continue;
            }
            uint32_t address = 0;
            std::memcpy(&address, owner.data.data() + link.pointerOffset, sizeof(address));
            if (address == 0) {
                continue;
            }
            LinkedDataRecord record{owner.guid, link.pointerOffset, address, {}};
            try {
                const auto bytes = guest.Bytes(address, link.size);
                const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
                record.data.assign(first, first + bytes.size());
            } catch (const GuestFault&) {
                // A pointer into unmapped memory: the record is reported without bytes.
            }
            records.push_back(std::move(record));
        }
    }
    return records;
}

} // namespace vboard
