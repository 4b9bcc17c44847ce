// The PCH's SMBus function, bus 0 device 31 function 4: the SMBus host controller's I/O base and
// enables, and the TCO I/O base that the PCH keeps in the same configuration space.
//
// - 0x04 command: bit 0 I/O space enable (bit 10 interrupt disable is stored).
// - 0x20 SMBus base: bit 0 reads 1 (an I/O-space base), bits 15:5 the base of the 32 host
//   controller ports, which decode there while I/O space is enabled and the base is not 0.
//   Power-on 0x00000001: nothing is decoded until firmware places it.
// - 0x40 host configuration: bit 0 host enable (without it the controller starts nothing),
//   bits 1 to 4 stored.
// - 0x50 TCO base: bit 0 reads 1, bits 15:5 the base.
// - 0x54 TCO control: bit 0 lock (once set, 0x50 and the lock bit ignore writes until the next
//   power-on), bit 8 TCO base enable.
// An absent function is not attached at all: its configuration space reads all ones.
#pragma once

#include "devices/DecodeWindow.h"
#include "devices/PciConfigSpace.h"
#include "devices/SmbusHostController.h"

#include <cstdint>
#include <optional>

namespace vboard {

inline constexpr uint8_t SMBUS_DEVICE = 31;
inline constexpr uint8_t SMBUS_FUNCTION = 4;

inline constexpr uint32_t SMBUS_BASE = 0x20;
inline constexpr uint32_t SMBUS_HOST_CONFIG = 0x40;
inline constexpr uint32_t TCO_BASE = 0x50;
inline constexpr uint32_t TCO_CONTROL = 0x54;

inline constexpr uint16_t PCI_COMMAND_IO_SPACE = 1u << 0;
inline constexpr uint8_t SMBUS_HOST_CONFIG_HOST_ENABLE = 1u << 0;
inline constexpr uint16_t IO_BASE_INDICATOR = 1u << 0;
inline constexpr uint16_t IO_BASE_32_BYTE_MASK = 0xFFE0;
inline constexpr uint16_t TCO_CONTROL_LOCK = 1u << 0;
inline constexpr uint16_t TCO_CONTROL_BASE_ENABLE = 1u << 8;

class SmbusFunction : public PciConfigSpace {
public:
    SmbusFunction(uint16_t deviceId, uint8_t revisionId, bool present,
                  SmbusHostController& hostController);

    // Claims the configuration space (when present) and the host controller's ports where they
    // are programmed.
    void Attach(Bus& bus);
    bool Present() const { return present_; }

    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;

    // Where the host controller's ports decode now; empty while I/O space is off or no base is set.
    std::optional<uint16_t> HostBase() const { return hostWindow_.Base(); }
    // The TCO I/O base while its enable (0x54 bit 8) is on.
    std::optional<uint16_t> TcoBase() const;
    bool TcoLocked() const { return (Get(TCO_CONTROL, 16) & TCO_CONTROL_LOCK) != 0; }
    // Power-on state: a boot block that ran before may have locked the TCO base already.
    void SetTcoLocked(bool locked);
    // Power-on state: an earlier boot stage placed the TCO base at `base`, enabled and locked.
    void SetTcoBaseAtPowerOn(uint16_t base);
    // The TCO I/O block, decoded at TcoBase(); set before Attach.
    void SetTcoBlock(IoDevice& block, uint16_t size) { tcoWindow_.emplace(block, size); }

private:
    void ApplyHostState();

    bool present_;
    SmbusHostController& hostController_;
    IoDecodeWindow hostWindow_;
    std::optional<IoDecodeWindow> tcoWindow_;
};

} // namespace vboard
