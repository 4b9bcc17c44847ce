/*
 * Finds which board GPIO table a boot used and pairs its rows with the pad states observed in that
 * boot. The choice repeats the strap test on the boot record, and a boot without a published
 * PlatformInfoHob gives no table. The result holds pointers into the static table and into the
 * boot record, so it must not outlive the record.
 */
#include "GpioFindings.h"

#include "Records.h"
#include "devices/PwrmRegisters.h"
#include "gpio/BoardGpioTables.h"
#include "gpio/GpioGroups.h"
#include "pi/Guids.h"

#include <algorithm>

namespace sim {

using vboard::BootRecord;
using vboard::GpeMapGroup;
using vboard::GpioPadObservation;
using vboard::HobRecord;

namespace {

// Only the low six bits of the strap count: 0x40 selects the Strap0 table and 0x41 the StrapN one.
constexpr uint8_t STRAP_GPIO_TABLE_MASK = 0x3F;

bool PlatformInfoPublished(const BootRecord& boot) {
    return std::ranges::any_of(boot.hobs, [](const HobRecord& hob) {
        return hob.guid && SameGuid(*hob.guid, PLATFORM_INFO_HOB_GUID);
    });
}

const GpioPadObservation* FindPad(const BootRecord& boot, uint32_t padId) {
    // The binary search needs the pads sorted by ascending padId. It returns the first pad not
    // below the id, so the id is compared again; null means the pad was not observed.
    const auto pad = std::ranges::lower_bound(
        boot.gpio.pads, padId, {}, [](const GpioPadObservation& p) { return p.state.padId; });
    return pad != boot.gpio.pads.end() && pad->state.padId == padId ? &*pad : nullptr;
}

} // namespace

std::optional<AppliedGpioTable> FindAppliedGpioTable(const BootRecord& boot) {
    if (!PlatformInfoPublished(boot)) {
        return std::nullopt;
    }
    const bool strap0 = (boot.board.strap & STRAP_GPIO_TABLE_MASK) == 0;
    const GpioBoardTable& table = strap0 ? BoardGpioTableStrap0 : BoardGpioTableStrapN;
    AppliedGpioTable applied{strap0 ? "BoardGpioTableStrap0" : "BoardGpioTableStrapN", {}};
    for (const GpioPadEntry& row : table.Rows) {
        // Rows whose pad id names a group out of range are left out, so the result can be shorter
        // than the table.
        if (GpioPadGroupIndex(row.PadId) < GPIO_MAX_GROUPS) {
            applied.rows.push_back({&row, FindPad(boot, row.PadId)});
        }
    }
    return applied;
}

std::array<uint32_t, 3> GpeGroups(uint32_t map) {
    return {GpeMapGroup(map, 0), GpeMapGroup(map, 1), GpeMapGroup(map, 2)};
}

std::string PadLocksText(const vboard::GpioPadState& pad) {
    if (!pad.configLocked && !pad.txLocked) {
        return "-";
    }
    return std::string(pad.configLocked ? "config" : "") +
           (pad.configLocked && pad.txLocked ? "+" : "") + (pad.txLocked ? "tx" : "");
}

} // namespace sim
