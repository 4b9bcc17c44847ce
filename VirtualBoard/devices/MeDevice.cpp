/*
 * Owns the five functions of the device and controls which of them the bus can reach. The
 * constructor settles which are present, Attach maps those and remembers the bus, and SetHidden
 * later unmaps or remaps single functions through that pointer.
 */
#include "devices/MeDevice.h"

#include "devices/PchIdentity.h"

#include <stdexcept>
#include <string>

namespace vboard {

MeDevice::MeDevice(uint16_t lpcDeviceId, uint8_t revisionId, const MeScenario& scenario)
    : heci0_(PchFunctionId(lpcDeviceId, 0x3A), revisionId, scenario.busyReads),
      heci1_(PchFunctionId(lpcDeviceId, 0x3B), revisionId, scenario.busyReads),
      storage_(PchFunctionId(lpcDeviceId, 0x3C), revisionId, PCI_CLASS_IDE),
      serial_(PchFunctionId(lpcDeviceId, 0x3D), revisionId, PCI_CLASS_SERIAL_16550),
      heci4_(PchFunctionId(lpcDeviceId, 0x3E), revisionId, scenario.busyReads) {
    present_.fill(true);
    for (const uint8_t absent : scenario.absent) {
        // Numbers past the last function are ignored rather than indexing outside the array.
        if (absent < ME_FUNCTION_COUNT) {
            present_[absent] = false;
        }
    }
}

void MeDevice::Attach(Bus& bus) {
    bus_ = &bus;
    for (uint8_t f = 0; f < ME_FUNCTION_COUNT; ++f) {
        if (present_[f]) {
            bus.MapPciFunction(ME_DEVICE, f, function(f));
        }
    }
    for (HeciFunction* heci : {&heci0_, &heci1_, &heci4_}) {
        heci->Attach(bus);
    }
}

void MeDevice::SetHidden(uint8_t f, bool hidden) {
    // Absent functions can't be hidden or shown, and a repeated request does nothing, so the bus
    // never sees the same function unmapped or mapped twice in a row from here.
    if (!Present(f) || hidden_[f] == hidden) {
        return;
    }
    hidden_[f] = hidden;
    if (bus_ != nullptr) {
        if (hidden) {
            bus_->UnmapPciFunction(ME_DEVICE, f);
        } else {
            bus_->MapPciFunction(ME_DEVICE, f, function(f));
        }
    }
    // Host interfaces are told as well; functions 2 and 3 only leave the bus.
    if (IsHeciFunction(f)) {
        heci(f).SetHidden(hidden);
    }
}

HeciFunction& MeDevice::heci(uint8_t f) {
    switch (f) {
    case 0:
        return heci0_;
    case 1:
        return heci1_;
    case 4:
        return heci4_;
    default:
        throw std::out_of_range("no HECI function " + std::to_string(f));
    }
}

PciConfigSpace& MeDevice::function(uint8_t f) {
    switch (f) {
    case 2:
        return storage_;
    case 3:
        return serial_;
    default:
        // Covers 0, 1 and 4, and leaves it to heci to throw for 5 and above.
        return heci(f);
    }
}

} // namespace vboard
