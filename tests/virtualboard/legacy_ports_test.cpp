// The legacy ports the module writes: POST codes on 0x80/0x81, the interval timer, and the reset
// control port that ends the boot.
#include "ModelsFixture.h"

#include "bus/BootAbort.h"

#include <vector>

namespace vboard {
namespace {

class LegacyPorts : public ModelsFixture {};

struct PortWrite {
    uint16_t port;
    unsigned width;
    uint32_t value;
};

// Holds the port writes in order and the complete list of codes they must produce; an empty list
// means that no code may appear.
struct PostCase {
    const char* what;
    std::vector<PortWrite> writes;
    std::vector<uint16_t> codes;
};

// A write to 0x80 completes a code, while a byte written to 0x81 only waits to become its upper
// half. So 0xBD to 0x81 and then 0x40 to 0x80 give 0xBD40, and a second write to 0x80 without a
// new high byte gets 0x00 on top.
const PostCase POST_CASES[] = {
    {"16-bit write to 0x80", {{0x80, 16, 0xBD40}}, {0xBD40}},
    {"high byte then low byte", {{0x81, 8, 0xBD}, {0x80, 8, 0x40}}, {0xBD40}},
    {"lone low byte", {{0x80, 8, 0x42}}, {0x0042}},
    {"high byte is used once",
     {{0x81, 8, 0x12}, {0x80, 8, 0x34}, {0x80, 8, 0x56}},
     {0x1234, 0x0056}},
    {"last high byte wins", {{0x81, 8, 0x11}, {0x81, 8, 0x22}, {0x80, 8, 0x33}}, {0x2233}},
    {"16-bit write drops a pending high byte",
     {{0x81, 8, 0xAA}, {0x80, 16, 0x1234}, {0x80, 8, 0x01}},
     {0x1234, 0x0001}},
    {"a high byte alone is no code", {{0x81, 8, 0x99}}, {}},
    {"32-bit write keeps the low 16 bits", {{0x80, 32, 0xDEAD0043}}, {0x0043}},
};

TEST(PostCodes, WritesDecodeIntoSixteenBitCodes) {
    for (const PostCase& c : POST_CASES) {
        SCOPED_TRACE(c.what);
        // Every case gets its own board, because a high byte left pending by one case would
        // otherwise end up in the first code of the next.
        Clock clock;
        Trace trace;
        Bus bus(clock, trace);
        BoardModels models(Scenario{}, clock);
        models.Attach(bus);
        for (const PortWrite& w : c.writes) {
            bus.IoWrite(w.port, w.width, w.value);
        }
        EXPECT_EQ(models.PostCodes(), c.codes);
    }
}

TEST_F(LegacyPorts, PostPortsReadBackTheLatchedBytes) {
    bus.IoWrite(0x81, 8, 0xBD);
    bus.IoWrite(0x80, 8, 0x40);
    EXPECT_EQ(bus.IoRead(0x80, 8), 0x40u);
    EXPECT_EQ(bus.IoRead(0x81, 8), 0xBDu);
    // A 16-bit read at 0x80 takes in both latches: 0x40 from 0x80 as the low byte and 0xBD from
    // 0x81 as the high byte.
    EXPECT_EQ(bus.IoRead(0x80, 16), 0xBD40u);
}

TEST_F(LegacyPorts, IntervalTimerKeepsControlWordAndReload) {
    // The control word holds the counter in bits 7:6, the access mode in bits 5:4 and the counting
    // mode in bits 3:1, so 0x54 is 01 01 010 0 in binary.
    bus.IoWrite(0x43, 8, 0x54); // counter 1, low byte only, mode 2
    bus.IoWrite(0x41, 8, 0x12);
    EXPECT_EQ(models.pit().ControlWord(), 0x54);
    EXPECT_EQ(models.pit().Reload(1), 0x0012);

    bus.IoWrite(0x43, 8, 0x34); // counter 0, low then high byte
    bus.IoWrite(0x40, 8, 0x9C);
    EXPECT_FALSE(models.pit().Reload(0).has_value()); // half a count is no count
    bus.IoWrite(0x40, 8, 0x2E);
    // The low byte 0x9C came first and the high byte 0x2E second, which makes 0x2E9C. Counter 1
    // keeps its own count throughout.
    EXPECT_EQ(models.pit().Reload(0), 0x2E9C);
    EXPECT_EQ(models.pit().Reload(1), 0x0012);

    bus.IoWrite(0x43, 8, 0x40); // latch command for counter 1: mode and count stay
    EXPECT_EQ(models.pit().Reload(1), 0x0012);
    // 0x70 is 01 11 000 0 in binary, so it selects counter 1 with low then high byte, and the old
    // count 0x0012 no longer holds.
    bus.IoWrite(0x43, 8, 0x70); // new mode for counter 1: waits for a new count
    EXPECT_FALSE(models.pit().Reload(1).has_value());
}

TEST_F(LegacyPorts, ResetControlStoresWritesWithoutTheResetBit) {
    // 0x0A is 1010 in binary: bit 2, which resets the platform, is clear, so the value is simply
    // stored.
    bus.IoWrite(RESET_CONTROL_PORT, 8, 0x0A);
    EXPECT_EQ(bus.IoRead(RESET_CONTROL_PORT, 8), 0x0Au);
    EXPECT_FALSE(LastUnclaimed());
}

TEST_F(LegacyPorts, ResetControlWriteWithTheResetBitResetsThePlatform) {
    // All three values have bit 2 set and differ only in the bits around it, which must not
    // matter.
    for (uint8_t value : {0x04, 0x06, 0x0E}) {
        SCOPED_TRACE(value);
        const uint64_t before = trace.Count();
        try {
            bus.IoWrite(RESET_CONTROL_PORT, 8, value);
            // Reached only if the write returns, since a reset leaves IoWrite as an exception.
            ADD_FAILURE() << "no reset";
        } catch (const ResetRequested& reset) {
            EXPECT_EQ(reset.port, RESET_CONTROL_PORT);
            EXPECT_EQ(reset.value, value);
        }
        // The access must be in the trace although IoWrite threw, or the write that ended the boot
        // would be lost from the record. The assertion also guards the call to back() below.
        ASSERT_EQ(trace.Count(), before + 1);
        const TraceRecord& record = trace.Records().back();
        EXPECT_EQ(record.dir, AccessDir::Write);
        EXPECT_EQ(record.address, RESET_CONTROL_PORT);
        EXPECT_EQ(record.value, value);
        EXPECT_FALSE(record.unclaimed);
    }
}

} // namespace
} // namespace vboard
