// Finding the module's waits in an access stream: polling patterns with clearing writes and
// stalls between tries, how each ends (ran out, done, unfinished), attempts and virtual time,
// the code that polled, and the streams that are no wait: too few tries, a counting register,
// writes alone, ordinary accesses that happen to repeat.
#include "bus/WaitWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vboard {
namespace {

// Feeds accesses to a watch on a clock of its own: each access costs `costNs`.
class Stream {
public:
    void Read(AccessKind kind, uint32_t address, uint64_t value, uint32_t caller = 0,
              unsigned width = 8) {
        Access(kind, AccessDir::Read, address, value, caller, width);
    }
    void Write(uint32_t address, uint64_t value) {
        Access(AccessKind::Io, AccessDir::Write, address, value, 0, 8);
    }
    void Port(uint32_t port, uint64_t value, uint32_t caller = 0) {
        Read(AccessKind::Io, port, value, caller);
    }
    // A stall: `reads` TSC reads in a row.
    void Stall(unsigned reads) {
        for (unsigned i = 0; i < reads; ++i) {
            Read(AccessKind::Tsc, 0, nowNs_ * 3, 0, 64);
        }
    }
    std::vector<ObservedWait> Waits() const { return watch_.Waits(); }
    uint64_t Now() const { return nowNs_; }

private:
    void Access(AccessKind kind, AccessDir dir, uint32_t address, uint64_t value, uint32_t caller,
                unsigned width) {
        TraceRecord record;
        record.timeNs = nowNs_;
        record.kind = kind;
        record.dir = dir;
        record.width = static_cast<uint8_t>(width);
        record.address = address;
        record.value = value;
        nowNs_ += COST_NS;
        watch_.Observe(record, nowNs_, caller);
    }

    static constexpr uint64_t COST_NS = 1000;
    WaitWatch watch_;
    uint64_t nowNs_ = 0;
};

constexpr uint32_t STATUS = 0xEFA0;
constexpr uint32_t OTHER = 0xEFA5;
constexpr uint32_t POLLER = 0x1000;

// Some accesses that make no pattern, before and after the wait.
void Unrelated(Stream& stream, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        stream.Write(0x80, i);
        stream.Port(0x1000 + i, i * 7);
    }
}

struct WaitCase {
    const char* name;
    std::function<void(Stream&)> poll; // the wait alone
    uint64_t attempts;
    uint64_t virtualNs;
    WaitOutcome outcome;
};

const WaitCase CASES[] = {
    // Status read, cleared by a write, stall of varying length: each try is one repetition.
    {"ReadClearStall",
     [](Stream& s) {
         for (unsigned i = 0; i < 100; ++i) {
             s.Port(STATUS, 0xFF, POLLER);
             s.Write(STATUS, 0xFF);
             s.Stall(10 + i % 3);
         }
     },
     100, 100 * 2000 + 100 * 10000 + 33 * 1000 + 33 * 2000, WaitOutcome::RanOut},
    // Two reads of the one status register per try, then a stall.
    {"TwoReadsAndAStall",
     [](Stream& s) {
         for (unsigned i = 0; i < 50; ++i) {
             s.Port(STATUS, 0x40, POLLER);
             s.Port(STATUS, 0x40, POLLER);
             s.Stall(4);
         }
     },
     50, 50 * 6000, WaitOutcome::RanOut},
    // A read without stall, the value changes on the 40th read: done after 40 attempts.
    {"BusyBitClears",
     [](Stream& s) {
         for (unsigned i = 0; i < 39; ++i) {
             s.Port(STATUS, 1, POLLER);
         }
         s.Port(STATUS, 0, POLLER);
     },
     40, 40 * 1000, WaitOutcome::Done},
    // Stall first, then the read; the second read of a try sees an error bit: done.
    {"StallThenRead",
     [](Stream& s) {
         for (unsigned i = 0; i < 60; ++i) {
             s.Stall(3);
             s.Port(STATUS, 0x00, POLLER);
         }
         s.Stall(3);
         s.Port(STATUS, 0x04, POLLER);
     },
     61, 61 * 4000, WaitOutcome::Done},
    // A page select written before every status read.
    {"PageSelectThenRead",
     [](Stream& s) {
         for (unsigned i = 0; i < 1000; ++i) {
             s.Write(0x9FF, 0);
             s.Port(0x904, 0, POLLER);
         }
     },
     1000, 1000 * 2000, WaitOutcome::RanOut},
};

class WaitWatchCase : public testing::TestWithParam<WaitCase> {};

INSTANTIATE_TEST_SUITE_P(Waits, WaitWatchCase, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(WaitWatchCase, FindsTheWaitWithItsAttemptsTimeAndOutcome) {
    const WaitCase& wait = GetParam();
    Stream stream;
    Unrelated(stream, 20);
    const uint64_t startNs = stream.Now();
    wait.poll(stream);
    Unrelated(stream, 20);
    const auto waits = stream.Waits();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].attempts, wait.attempts);
    EXPECT_EQ(waits[0].startNs, startNs);
    EXPECT_EQ(waits[0].virtualNs, wait.virtualNs);
    EXPECT_EQ(waits[0].outcome, wait.outcome);
    EXPECT_EQ(waits[0].caller, POLLER);
}

TEST(WaitWatch, ARunStillGoingWhenAskedIsUnfinished) {
    Stream stream;
    for (unsigned i = 0; i < 500; ++i) {
        stream.Port(STATUS, 1, POLLER);
    }
    const auto waits = stream.Waits();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].outcome, WaitOutcome::Unfinished);
    EXPECT_EQ(waits[0].attempts, 500u);
}

TEST(WaitWatch, FewerTriesThanTheThresholdAreNoWait) {
    Stream stream;
    for (uint64_t i = 0; i + 1 < MIN_WAIT_ATTEMPTS; ++i) {
        stream.Port(STATUS, 1, POLLER);
        stream.Stall(2);
    }
    Unrelated(stream, 4);
    EXPECT_TRUE(stream.Waits().empty());

    for (uint64_t i = 0; i < MIN_WAIT_ATTEMPTS; ++i) {
        stream.Port(STATUS, 1, POLLER);
        stream.Stall(2);
    }
    Unrelated(stream, 4);
    EXPECT_EQ(stream.Waits().size(), 1u);
}

TEST(WaitWatch, StreamsThatRepeatWithoutWaitingAreNoWait) {
    Stream counting; // a timer read in a loop: its value changes every time
    for (unsigned i = 0; i < 1000; ++i) {
        counting.Port(0x1808, i * 4);
    }
    EXPECT_TRUE(counting.Waits().empty());

    Stream writes; // the same write again and again waits for nothing
    for (unsigned i = 0; i < 1000; ++i) {
        writes.Write(0x80, 0x55);
        writes.Stall(2);
    }
    EXPECT_TRUE(writes.Waits().empty());

    Stream table; // a register read after every write of a table: the writes differ
    for (unsigned i = 0; i < 1000; ++i) {
        table.Write(0x4A0 + 4 * i, 0x84000100);
        table.Read(AccessKind::Mem, 0xFDC73418, 0);
    }
    EXPECT_TRUE(table.Waits().empty());
}

TEST(WaitWatch, WaitsAreKeptInTheOrderTheyBeganAndNamedByTheirLastPoll) {
    Stream stream;
    for (unsigned i = 0; i < 40; ++i) {
        stream.Port(STATUS, 1, i == 0 ? 0x2000 : POLLER); // the first read from elsewhere
    }
    stream.Port(OTHER, 5, 0x3000);
    for (unsigned i = 0; i < 70; ++i) {
        stream.Stall(2);
        stream.Port(OTHER, 5, 0x3000);
    }
    Unrelated(stream, 2);
    const auto waits = stream.Waits();
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].caller, POLLER);
    EXPECT_EQ(waits[0].outcome, WaitOutcome::RanOut);
    EXPECT_EQ(waits[0].attempts, 40u);
    EXPECT_EQ(waits[1].caller, 0x3000u);
    EXPECT_EQ(waits[1].attempts, 71u);
    EXPECT_LT(waits[0].startNs, waits[1].startNs);
}

} // namespace
} // namespace vboard
