// The trace keeps the first records up to its capacity, counts and digests all of them, and
// feeds every record to its sink.
#include "bus/Trace.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vboard {
namespace {

TraceRecord Access(uint32_t address, uint64_t value) {
    TraceRecord record;
    record.kind = AccessKind::Io;
    record.width = 8;
    record.address = address;
    record.value = value;
    return record;
}

TEST(Trace, KeepsUpToCapacityButCountsAndSinksEveryRecord) {
    Trace trace(2);
    std::vector<uint64_t> sunk;
    trace.SetSink([&](const TraceRecord& record) { sunk.push_back(record.seq); });
    for (uint32_t i = 0; i < 5; ++i) {
        trace.Append(Access(0x80, i));
    }
    EXPECT_EQ(trace.Count(), 5u);
    ASSERT_EQ(trace.Records().size(), 2u);
    EXPECT_TRUE(trace.Truncated());
    EXPECT_EQ(trace.Records()[1].seq, 1u);
    EXPECT_EQ(sunk, (std::vector<uint64_t>{0, 1, 2, 3, 4}));
}

TEST(Trace, DigestCoversRecordsPastCapacityAndEveryField) {
    auto digestOf = [](uint64_t capacity, uint64_t lastValue, bool lastUnclaimed) {
        Trace trace(capacity);
        trace.Append(Access(0x1808, 7));
        TraceRecord last = Access(0x1808, lastValue);
        last.unclaimed = lastUnclaimed;
        trace.Append(last);
        return trace.Digest();
    };
    EXPECT_EQ(digestOf(1, 9, false), digestOf(10, 9, false));
    EXPECT_EQ(digestOf(0, 9, false), digestOf(2, 9, false)); // none kept, all kept exactly
    EXPECT_NE(digestOf(1, 9, false), digestOf(1, 8, false)); // differs in an unkept record
    EXPECT_NE(digestOf(10, 9, false), digestOf(10, 9, true));
}

// The digest of the kept records is worked out when asked for; it must not depend on when, nor
// on a record passing the capacity afterwards.
TEST(Trace, DigestIsTheSameWhenAskedForMidwayAndAfterTheCapacityIsPassed) {
    Trace kept(100);
    Trace passed(3);
    std::vector<uint64_t> keptDigests;
    std::vector<uint64_t> passedDigests;
    for (uint32_t i = 0; i < 6; ++i) {
        TraceRecord record = Access(0x1800 + i, i * 3);
        record.cpuid = {i, 0, i == 4 ? 1u : 0u, 0};
        kept.Append(record);
        passed.Append(record);
        keptDigests.push_back(kept.Digest());
        passedDigests.push_back(passed.Digest());
    }
    EXPECT_EQ(keptDigests, passedDigests);
    EXPECT_EQ(std::set<uint64_t>(keptDigests.begin(), keptDigests.end()).size(), 6u);
    passed.Clear();
    EXPECT_EQ(passed.Digest(), Trace().Digest()) << "a cleared trace digests as a new one";
}

} // namespace
} // namespace vboard
