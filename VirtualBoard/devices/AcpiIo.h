// The PCH's ACPI I/O block (PM1 status, enable and control, the PM timer, SMI status, GPE0
// enables), decoded at the base and enable bit programmed in the PMC. Registers not modelled read 0
// and ignore writes, as reserved space does.
#pragma once

#include "bus/Clock.h"
#include "bus/Device.h"
#include "devices/RegisterBlock.h"

#include <cstdint>

namespace vboard {

inline constexpr uint16_t ACPI_IO_SIZE = 0x100;

inline constexpr uint16_t PM1_STATUS = 0x00;
inline constexpr uint16_t PM1_ENABLE = 0x02;
inline constexpr uint16_t PM1_CONTROL = 0x04;
inline constexpr uint16_t PM_TIMER = 0x08;
inline constexpr uint16_t SMI_STATUS = 0x34;
inline constexpr uint16_t GPE0_ENABLE = 0x9C;
// SMI status bit 13 mirrors a pending TCO event; it clears with the TCO status, not by a write.
inline constexpr uint32_t SMI_STATUS_TCO = 1u << 13;

inline constexpr uint16_t PM1_WAKE_STATUS = 0x8000;
inline constexpr uint32_t PM1_SLEEP_TYPE_SHIFT = 10;
inline constexpr uint32_t PM1_SLEEP_TYPE_MASK = 0x7u << PM1_SLEEP_TYPE_SHIFT;
// PM1 control bits 12:10, the state a wake left.
inline constexpr uint8_t PM1_SLEEP_TYPE_S3 = 5;
inline constexpr uint8_t PM1_SLEEP_TYPE_S4 = 6;
inline constexpr uint8_t PM1_SLEEP_TYPE_S5 = 7;
// SCI enable and bus-master reload.
inline constexpr uint32_t PM1_CONTROL_SCI_ENABLE = 1u << 0;
inline constexpr uint32_t PM1_CONTROL_BUS_MASTER_RELOAD = 1u << 1;
inline constexpr uint64_t PM_TIMER_HZ = 3'579'545;
inline constexpr uint32_t PM_TIMER_MASK = 0x00FFFFFF;

class AcpiIo : public IoDevice {
public:
    // A stuck timer stands still at its power-on count of 0.
    AcpiIo(const Clock& clock, bool timerStuck);

    uint32_t IoRead(uint16_t offset, unsigned width) override;
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override;

    // The 24-bit PM timer: free-running from power-on at 3.579545 MHz of virtual time, unless it
    // is stuck.
    uint32_t PmTimer() const;
    RegisterBlock& Registers() { return registers_; }

private:
    const Clock& clock_;
    bool timerStuck_;
    RegisterBlock registers_{ACPI_IO_SIZE};
};

} // namespace vboard
