/*
 * Walks the communities group by group to copy each pad's state, then adds the GPE routing
 * registers and the P2SB, I2C and expander state, all read from the models as they stand at the
 * call.
 */
#include "ObserveGpio.h"

#include <algorithm>

namespace vboard {

GpioObservations ObserveGpio(BoardModels& models) {
    GpioModels& gpio = models.gpio();
    GpioObservations observed;
    for (const auto& community : gpio.communities()) {
        for (const GpioGroupLayout& group : community->Groups()) {
            for (uint32_t pad = 0; pad < group.padCount; ++pad) {
                const uint32_t padId = GpioPadId(group.groupId, pad);
                // Pad() is dereferenced directly, so each id built from a group's layout must
                // belong to the same community.
                observed.pads.push_back({*community->Pad(padId), community->Programmed(padId)});
            }
        }
        observed.communities.push_back(
            {community->PortId(), static_cast<uint32_t>(community->Get(GPIO_MISC_CONFIG, 32))});
    }
    // The walk gathers pads by community; sorting by id makes the order independent of that.
    std::ranges::sort(observed.pads, {},
                      [](const GpioPadObservation& pad) { return pad.state.padId; });
    // Without a PWRM base the routing value is left as the record initialises it.
    if (models.pmc().PwrmBase()) {
        observed.pwrmGpeMap = static_cast<uint32_t>(models.pmc().pwrm().Get(PWRM_GPIO_GPE_MAP, 32));
    }
    observed.p2sbHidden = models.p2sb().Hidden();
    observed.sidebandMessages = models.p2sb().messages().Messages();
    if (gpio.i2cPresent()) {
        observed.i2cBase = gpio.i2c().Base();
    }
    observed.i2c = gpio.i2c().host().Transactions();
    for (const auto& [address, expander] : gpio.expanders()) {
        observed.expanders.push_back(
            {address, expander->Output(), expander->Polarity(), expander->Configuration()});
    }
    return observed;
}

} // namespace vboard
