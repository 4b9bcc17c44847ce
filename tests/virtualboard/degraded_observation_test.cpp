// Reading what a boot went without from the board's observations: the names of the devices no
// model answered, and the order and wording of each kind of item.
#include "ObserveDegraded.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vboard {
namespace {

// The name is worked out from the base address. 0xE00FC000 lies 0xFC000 into the PCI Express
// window: bits 15 to 19 give device 0x1F and bits 12 to 14 function 4. For the sideband window,
// bits 16 to 23 give the port, here 0xAF.
TEST(DegradedObservation, UnclaimedDevicesAreNamedAsTheReportsNameThem) {
    EXPECT_EQ(UnclaimedDeviceName({AccessKind::Mem, 0xE00FC000}), "PCI 00:1F.4");
    EXPECT_EQ(UnclaimedDeviceName({AccessKind::Mem, 0xE0000000}), "PCI 00:00.0");
    EXPECT_EQ(UnclaimedDeviceName({AccessKind::Mem, 0xFDAF0000}), "sideband port 0xAF");
    EXPECT_EQ(UnclaimedDeviceName({AccessKind::Mem, 0xFFFF0000}), "memory 0xFFFF0000");
    EXPECT_EQ(UnclaimedDeviceName({AccessKind::Io, 0x0406}), "I/O port 0x0406");
}

TEST(DegradedObservation, ItemsComeByKindThenInBootOrder) {
    BootRecord record;
    // The first wait sets no outcome and is reported as having run out, the Done one gives no
    // item, and the Unfinished one gets its own wording. An empty function name is shown as "(not
    // module code)", and 2'000'000 ns as 2.000 ms.
    record.waits = {{.function = "WaitHostIdle", .attempts = 1000, .virtualNs = 2'000'000},
                    {.function = "Done", .attempts = 40, .outcome = WaitOutcome::Done},
                    {.function = "", .attempts = 50, .outcome = WaitOutcome::Unfinished}};
    record.unclaimed = {{"PCI 00:1F.4", 2, 0}, {"I/O port 0x0406", 0, 1}};
    // The successful first allocation gives no item but still counts, so the failure is reported
    // as call 2.
    record.requests.allocations = {
        {20, STATUS_SUCCESS, "the entry point"},
        {36, STATUS_OUT_OF_RESOURCES, "the notification on EFI_PEI_READ_ONLY_VARIABLE2_PPI"}};
    record.requests.hobs = {{4, 28, STATUS_OUT_OF_RESOURCES, "the entry point"}};
    // The two failed lookups of the same PPI merge into one item that keeps the place of the
    // first, and the successful one gives none. The failed memory policy lookup is not listed as
    // an absent PPI; that policy shows up under its own kind instead.
    record.requests.lookups = {
        {CAPSULE_PPI_GUID, STATUS_NOT_FOUND, "the entry point"},
        {PCD_PPI_GUID, STATUS_SUCCESS, "the entry point"},
        {CAPSULE_PPI_GUID, STATUS_NOT_FOUND, "the entry point"},
        {MEMORY_POLICY_PPI_GUID, STATUS_NOT_FOUND, "a call of the memory code"}};
    record.requests.neverNotified = {READ_ONLY_VARIABLE2_PPI_GUID};
    // Reported as one item of the wait kind, placed ahead of the recorded waits.
    record.rdrandsFailed = 3;
    // Installs five policies and leaves out the memory policy, so that it is the one policy
    // reported as not installed.
    for (const Guid& installed :
         {SILICON_BASE_POLICY_PPI_GUID, PCH_POLICY_PPI_GUID, CPU_POLICY_PPI_GUID,
          COMPACT_POLICY_PPI_GUID, ME_POLICY_PPI_GUID}) {
        record.ppis.push_back({.guid = installed, .installedByModule = true});
    }

    std::vector<std::string> lines;
    for (const DegradedItem& item : ObserveDegraded(record)) {
        lines.push_back(std::string(DegradedKindText(item.kind)) + ": " + item.subject + ": " +
                        item.detail);
    }
    // The order comes from the kinds, not from how the record was filled: the waits were set first
    // and come last. Comparing the whole list also catches an extra item, such as one for the wait
    // that finished.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "PPI absent: CapsulePpi: looked up 2 times, not found (first in the entry point)",
                  "PPI absent: EFI_PEI_READ_ONLY_VARIABLE2_PPI: never installed: the module's "
                  "notification on it never ran",
                  "allocation failed: AllocatePool call 2: 36 bytes: 0x80000009 OUT_OF_RESOURCES, "
                  "in the notification on EFI_PEI_READ_ONLY_VARIABLE2_PPI",
                  "HOB failed: CreateHob call 1: type 0x0004, 28 bytes: 0x80000009 "
                  "OUT_OF_RESOURCES, in the entry point",
                  "policy not installed: MemoryPolicyPpi: not installed: the silicon code goes "
                  "without this policy",
                  "device absent: PCI 00:1F.4: 2 reads answered all ones",
                  "device absent: I/O port 0x0406: 1 write went nowhere",
                  "wait ran out: RDRAND: 3 attempts delivered no random number",
                  "wait ran out: WaitHostIdle: ran out after 1000 attempts, 2.000 ms of virtual "
                  "time",
                  "wait ran out: (not module code): was still polling when the boot ended after 50 "
                  "attempts, 0.000 ms of virtual time",
              }));
}

} // namespace
} // namespace vboard
