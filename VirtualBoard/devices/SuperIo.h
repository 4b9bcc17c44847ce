// The board's Super I/O configuration ports: index 0x2E, data 0x2F. Register 0x07 selects the
// logical device; 0x00..0x2F are global, 0x30..0xFF belong to the selected logical device. The
// part is strapped to power on in configuration mode, so no entry key is needed. Registers keep
// what is written and power on as 0.
#pragma once

#include "bus/Device.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace vboard {

inline constexpr uint16_t SUPER_IO_INDEX_PORT = 0x2E;
inline constexpr uint16_t SUPER_IO_PORT_COUNT = 2;
inline constexpr uint8_t SUPER_IO_LOGICAL_DEVICE = 0x07;

struct SuperIoWrite {
    uint8_t logicalDevice = 0; // selected when the data byte was written
    uint8_t index = 0;
    uint8_t value = 0;
};

class SuperIo : public IoDevice {
public:
    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    // A global register (index below 0x30) or one of `logicalDevice`.
    uint8_t Register(uint8_t logicalDevice, uint8_t index) const;
    // Data-port writes in order.
    const std::vector<SuperIoWrite>& Writes() const { return writes_; }

private:
    uint8_t& Selected(uint8_t index);

    uint8_t index_ = 0;
    std::array<uint8_t, 0x30> global_{};
    std::map<uint8_t, std::array<uint8_t, 0x100>> devices_;
    std::vector<SuperIoWrite> writes_;
};

} // namespace vboard
