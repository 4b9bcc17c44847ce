// I2C writes to a controller that hangs: one that never reports enabled, one whose transmit FIFO
// never takes a byte, one whose transfer never ends, and one whose control register reads 0 (a
// function powered down). Each write gives up within its TSC deadline with the status the
// expander code reports, and a transfer left on the wire is disabled.
#include "PoweredBoard.h"
#include "core/HwAccess.h"
#include "gpio/I2cDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t HUNG_BASE = 0xFE200000;
constexpr uint32_t ACTIVITY = 1u << 0;
constexpr uint32_t TX_NOT_FULL = 1u << 1;

enum class Hang { NeverEnabled, FifoNeverTakesAByte, TransferNeverEnds, ControlReadsZero };

// A controller placed on the bus by the test: control, enable and the data register keep what is
// written; enable status, status and raw interrupts answer as the hang has it.
class HungController : public vboard::MmioDevice {
public:
    explicit HungController(Hang hang) : hang_(hang) {}

    uint64_t MmioRead(uint32_t offset, unsigned) override {
        switch (offset) {
        case 0x00:
            return hang_ == Hang::ControlReadsZero ? 0 : control_;
        case 0x9C: // enable status
            return hang_ == Hang::NeverEnabled ? 0 : enabled_;
        case 0x70: // status: the wire stays busy; the FIFO takes bytes unless it is stuck full
            return hang_ == Hang::FifoNeverTakesAByte ? ACTIVITY : ACTIVITY | TX_NOT_FULL;
        default:
            return 0;
        }
    }
    void MmioWrite(uint32_t offset, unsigned, uint64_t value) override {
        ++writes_;
        if (offset == 0x00) {
            control_ = static_cast<uint32_t>(value);
        } else if (offset == 0x6C) {
            enabled_ = static_cast<uint32_t>(value & 1);
        } else if (offset == 0x10) {
            queued_.push_back(static_cast<uint32_t>(value));
        }
    }

    uint32_t Enabled() const { return enabled_; }
    uint32_t Writes() const { return writes_; }
    const std::vector<uint32_t>& Queued() const { return queued_; }

private:
    Hang hang_;
    uint32_t control_ = 0x7F;
    uint32_t enabled_ = 0;
    uint32_t writes_ = 0;
    std::vector<uint32_t> queued_;
};

struct HangCase {
    const char* what;
    Hang hang;
    StatusCode status;
    std::vector<uint32_t> queued; // data-register writes: the byte, bit 9 the stop
    bool waitsOutTheDeadline;
    bool disabledAtTheEnd;
};

const HangCase HANG_CASES[] = {
    {"never enabled", Hang::NeverEnabled, STATUS_TIMEOUT, {}, true, false},
    {"FIFO never takes a byte", Hang::FifoNeverTakesAByte, STATUS_TIMEOUT, {}, true, true},
    {"transfer never ends",
     Hang::TransferNeverEnds,
     STATUS_TIMEOUT,
     {0x84, 0x01, 0x02, 0x200 | 0x03},
     true,
     true},
    {"control reads 0", Hang::ControlReadsZero, STATUS_DEVICE_ERROR, {}, false, false},
};

TEST(I2cWrite4, AHungControllerIsGivenUpAtTheDeadline) {
    for (const HangCase& c : HANG_CASES) {
        SCOPED_TRACE(c.what);
        HungController controller(c.hang);
        PoweredBoard powered;
        powered.board.bus().MapMmio(HUNG_BASE, 0x1000, controller);
        const uint64_t before = ReadTsc();
        EXPECT_EQ(I2cWrite4(HUNG_BASE, 0x22, {0x84, 0x01, 0x02, 0x03}), c.status);
        const uint64_t elapsed = ReadTsc() - before;
        EXPECT_EQ(controller.Queued(), c.queued);
        if (c.waitsOutTheDeadline) {
            EXPECT_GE(elapsed, I2C_TSC_DEADLINE);
            // The deadline, then at most the disable's bounded wait of 10 ms (24 million ticks
            // at this board's 2.4 GHz) and the last poll.
            EXPECT_LT(elapsed, I2C_TSC_DEADLINE + 30'000'000);
        } else {
            EXPECT_EQ(controller.Writes(), 0u) << "a controller that is not there is not driven";
        }
        if (c.disabledAtTheEnd) {
            EXPECT_EQ(controller.Enabled(), 0u);
        }
    }
}

} // namespace
