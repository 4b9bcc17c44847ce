#include "ObservePolicies.h"

#include "pi/Guids.h"

#include <array>
#include <cstring>

namespace vboard {
namespace {

struct PolicyRecord {
    Guid guid;
    uint32_t size;
};

// The memory policy's size depends on its config blocks; it is read through them instead.
constexpr std::array POLICY_RECORDS = {
    PolicyRecord{SILICON_BASE_POLICY_PPI_GUID, 20},
    PolicyRecord{PCH_POLICY_PPI_GUID, 5160},
    PolicyRecord{CPU_POLICY_PPI_GUID, 36},
    PolicyRecord{COMPACT_POLICY_PPI_GUID, 4},
    PolicyRecord{ME_POLICY_PPI_GUID, 8},
};

} // namespace

std::optional<uint32_t> PolicyRecordSize(const Guid& guid) {
    for (const PolicyRecord& record : POLICY_RECORDS) {
        if (std::memcmp(&record.guid, &guid, sizeof(Guid)) == 0) {
            return record.size;
        }
    }
    return std::nullopt;
}

std::vector<PpiDataRecord> ObservePolicyRecords(Guest& guest, const std::vector<PpiRecord>& ppis) {
    std::vector<PpiDataRecord> records;
    for (const PpiRecord& ppi : ppis) {
        const auto size = PolicyRecordSize(ppi.guid);
        if (!ppi.installedByModule || !size) {
            continue;
        }
        // A record pointer into unmapped memory: the record is reported without bytes.
        records.push_back({ppi.guid, ppi.interface, CopyGuestBytes(guest, ppi.interface, *size)});
    }
    return records;
}

} // namespace vboard
