// Two boots that must be the same boot, field for field: a kept guest or board against a new
// one. Both boots ran at the same addresses, so addresses compare as they are.
#pragma once

#include "BootRecord.h"
#include "pi/PiTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

namespace vboard {

// What one boot leaves behind for comparison: its record, plus a digest and the final RAM, which
// catch differences the record does not list.
struct SnapshotBoot {
    BootRecord record;
    uint64_t digest = 0;
    std::vector<uint8_t> ram; // the guest's RAM regions when the boot ended, in order
};

// The EXPECT checks carry on after a failure, so one run reports many differing fields. The ASSERT
// checks on list sizes return from this function, because the loop after each indexes both lists
// with one counter; the lists further down then go uncompared, while the caller keeps running.
inline void ExpectExactlySameBoot(const SnapshotBoot& kept, const SnapshotBoot& fresh) {
    const BootRecord& a = kept.record;
    const BootRecord& b = fresh.record;
    EXPECT_EQ(kept.digest, fresh.digest);
    // Compared as a bool so that a failure prints this one message and not the contents of two RAM
    // vectors.
    EXPECT_TRUE(kept.ram == fresh.ram) << "the guest's RAM differs when the boot ended";
    EXPECT_EQ(a.accesses, b.accesses);
    EXPECT_EQ(a.virtualTimeNs, b.virtualTimeNs);
    EXPECT_EQ(a.instructions, b.instructions);
    EXPECT_EQ(a.stackPeakBytes, b.stackPeakBytes);
    EXPECT_EQ(a.imageBase, b.imageBase);
    EXPECT_EQ(a.entryStatus, b.entryStatus);
    EXPECT_EQ(a.mainSequenceStatus, b.mainSequenceStatus);
    EXPECT_EQ(a.bootMode, b.bootMode);
    // Compares only whether each record holds a reset, not what the reset contains.
    EXPECT_EQ(a.reset.has_value(), b.reset.has_value());
    EXPECT_EQ(a.defects, b.defects);
    EXPECT_EQ(a.postCodes, b.postCodes);
    EXPECT_EQ(a.postCodeTimesNs, b.postCodeTimesNs);
    EXPECT_EQ(a.poolBase, b.poolBase);
    // Entries are paired by position, so the same PPIs in another order count as a difference.
    ASSERT_EQ(a.ppis.size(), b.ppis.size());
    for (size_t i = 0; i < a.ppis.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "PPI " << i);
        EXPECT_EQ(std::memcmp(&a.ppis[i].guid, &b.ppis[i].guid, sizeof(Guid)), 0);
        // std::tie compares the fields as one tuple of references, without copying them; the trace
        // above names the entry that failed.
        EXPECT_EQ(std::tie(a.ppis[i].installedByModule, a.ppis[i].descriptor, a.ppis[i].interface),
                  std::tie(b.ppis[i].installedByModule, b.ppis[i].descriptor, b.ppis[i].interface));
    }
    ASSERT_EQ(a.ppiData.size(), b.ppiData.size());
    for (size_t i = 0; i < a.ppiData.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "policy record " << i);
        EXPECT_EQ(a.ppiData[i].data, b.ppiData[i].data);
    }
    ASSERT_EQ(a.hobs.size(), b.hobs.size());
    for (size_t i = 0; i < a.hobs.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "HOB " << i);
        // Includes the HOB's address, so equal contents placed elsewhere in memory still fail.
        EXPECT_EQ(std::tie(a.hobs[i].address, a.hobs[i].type, a.hobs[i].length, a.hobs[i].data),
                  std::tie(b.hobs[i].address, b.hobs[i].type, b.hobs[i].length, b.hobs[i].data));
        EXPECT_EQ(a.hobs[i].guid.has_value(), b.hobs[i].guid.has_value());
        // Both GUIDs must be present before they are dereferenced; a GUID on one side only has
        // already been reported by the check above.
        if (a.hobs[i].guid && b.hobs[i].guid) {
            EXPECT_EQ(std::memcmp(&*a.hobs[i].guid, &*b.hobs[i].guid, sizeof(Guid)), 0);
        }
    }
    ASSERT_EQ(a.waits.size(), b.waits.size());
    for (size_t i = 0; i < a.waits.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "wait " << i);
        // The start time and duration must match as well as the outcome, so a wait that ends the
        // same way after a different number of attempts fails.
        EXPECT_EQ(std::tie(a.waits[i].function, a.waits[i].attempts, a.waits[i].startNs,
                           a.waits[i].virtualNs, a.waits[i].outcome),
                  std::tie(b.waits[i].function, b.waits[i].attempts, b.waits[i].startNs,
                           b.waits[i].virtualNs, b.waits[i].outcome));
    }
}

} // namespace vboard
