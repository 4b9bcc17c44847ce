// What a boot had to do without, derived from what the board observed: the other modules' PPIs
// the module looked for or waited on in vain, the foundation requests it was refused, the
// silicon policies it did not install, the devices that did not answer and the waits that ran
// out. The default board answers every access and every request, so on it the list holds only
// the optional PPIs that are not there.
#pragma once

#include "BootRecord.h"
#include "bus/Bus.h"

#include <string>
#include <string_view>
#include <vector>

namespace vboard {

// "PCI 00:1F.4", "sideband port 0xAF", "memory 0xFE028000" (a 4 KiB page), "I/O port 0x0CF9".
std::string UnclaimedDeviceName(const UnclaimedRange& range);

// "PPI absent", "allocation failed", "HOB failed", "policy not installed", "device absent",
// "wait ran out": how reports name each kind.
std::string_view DegradedKindText(DegradedItem::Kind kind);

// The record's requests, unclaimed accesses, waits and PPIs, read into the degraded list: by
// kind (in DegradedItem::Kind's order), then in boot order.
std::vector<DegradedItem> ObserveDegraded(const BootRecord& record);

} // namespace vboard
