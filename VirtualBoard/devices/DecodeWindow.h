// A register block that the hardware decodes at a base the module programs (a BAR, the ACPI
// base). Placing it moves its claim on the bus; no base turns the decode off. A base that would
// collide with another claim leaves the block undecoded, so its accesses show as unclaimed.
#pragma once

#include "bus/Bus.h"

#include <optional>
#include <type_traits>

namespace vboard {

template <typename Device, typename Address>
class DecodeWindow {
public:
    DecodeWindow(Device& device, Address size) : device_(device), size_(size) {}
    DecodeWindow(const DecodeWindow&) = delete;
    DecodeWindow& operator=(const DecodeWindow&) = delete;

    void Attach(Bus& bus) {
        bus_ = &bus;
        Apply();
    }
    void Place(std::optional<Address> base) {
        wanted_ = base;
        Apply();
    }
    // Where the bus decodes the block now.
    std::optional<Address> Base() const { return placed_; }

private:
    void Apply() {
        if (bus_ == nullptr) {
            return;
        }
        placed_.reset();
        if constexpr (std::is_same_v<Device, IoDevice>) {
            bus_->UnmapIo(device_);
            if (wanted_ && bus_->TryMapIo(*wanted_, size_, device_)) {
                placed_ = wanted_;
            }
        } else {
            bus_->UnmapMmio(device_);
            if (wanted_ && bus_->TryMapMmio(*wanted_, size_, device_)) {
                placed_ = wanted_;
            }
        }
    }

    Device& device_;
    Address size_;
    Bus* bus_ = nullptr;
    std::optional<Address> wanted_;
    std::optional<Address> placed_;
};

using IoDecodeWindow = DecodeWindow<IoDevice, uint16_t>;
using MmioDecodeWindow = DecodeWindow<MmioDevice, uint32_t>;

} // namespace vboard
