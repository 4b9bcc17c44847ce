// Whole boots through permanent memory: the memory code's resource descriptors decide what the
// module asks the cache PPI for, the CPU HOB carries the processor's address width, the fixed
// MMIO ranges are described on every boot but S3 resume, and the memory policy's callback makes
// its S3 and flash-update writes. Every case runs on both backends, which must agree.
#include "ScenarioBoot.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::CacheRequest;
using vboard::Scenario;
using vboard::ScenarioResource;
using vboard::TraceRecord;

// The two attribute words differ in bit 2 alone, the PI tested attribute: 0x3C07 has it and 0x3C03
// does not. Bits 0 and 1 (present, initialized) and the cacheability bits 10 to 13 are the same in
// both, so a case that swaps one for the other changes nothing else.
constexpr uint32_t TESTED = 0x3C07;
constexpr uint32_t UNTESTED = 0x3C03;
// PI resource types, as they stand in a resource descriptor HOB's ResourceType. They serve both as
// input to the scenarios and as the expected value in the MMIO checks below.
constexpr uint32_t SYSTEM_MEMORY = 0;
constexpr uint32_t MMIO = 1;
constexpr uint32_t RESERVED = 5;

// The fields are type, start, length and attributes. The third is a length and not an end:
// 0x100000 + 0x7FF00000 = 0x80000000, which is 2 GB.
constexpr ScenarioResource ONE_MB_TO_TWO_GB = {SYSTEM_MEMORY, 0x100000, 0x7FF00000, TESTED};

// One hand-over of memory and the cache requests it should lead to. Fields a row leaves out keep
// the defaults here, so a row without a mode is a normal boot and a row without cachePpi has the
// PPI.
struct CachingCase {
    std::string name;
    BootMode mode = BOOT_WITH_FULL_CONFIGURATION;
    std::vector<ScenarioResource> resources;
    // When false, the expected list is empty and low and top are not looked at, so such a row may
    // leave them zero.
    bool cachePpi = true;
    uint64_t low = 0; // where low memory ends, as sized
    // A low end already on a boundary stays where it is: 0x80000000 gives 0x80000000, while
    // 0x88000000 gives 0x90000000. Keep top at or above low, because ExpectedRequests subtracts
    // them unsigned.
    uint32_t top = 0; // low memory rounded up to 256 MB
};

// Both results are written out by hand, so the sizing rule is not repeated in test code. The low
// end is 1 MB plus the lengths that count: 0x100000 + 0x7EF00000 = 0x7F000000, and 128 MB of
// counted reserved memory moves 0x80000000 to 0x88000000. The reserved rows come in pairs that
// differ only in boot mode or in the tested bit, which shows that the two boot modes count
// opposite kinds.
const CachingCase CACHING_CASES[] = {
    {.name = "LowMemoryEndsOnA256MbBoundary",
     .resources = {ONE_MB_TO_TWO_GB},
     .low = 0x80000000,
     .top = 0x80000000},
    {.name = "LowMemoryEnds16MbBelowABoundary",
     .resources = {{SYSTEM_MEMORY, 0x100000, 0x7EF00000, TESTED}},
     .low = 0x7F000000,
     .top = 0x80000000},
    {.name = "ADescriptorBelow1MbIsNotCounted",
     .resources = {{SYSTEM_MEMORY, 0xF0000, 0x10000, TESTED}, ONE_MB_TO_TWO_GB},
     .low = 0x80000000,
     .top = 0x80000000},
    {.name = "TestedReservedMemoryCountsOnANormalBoot",
     .resources = {ONE_MB_TO_TWO_GB, {RESERVED, 0x80000000, 0x08000000, TESTED}},
     .low = 0x88000000,
     .top = 0x90000000},
    {.name = "TestedReservedMemoryDoesNotCountOnS3",
     .mode = BOOT_ON_S3_RESUME,
     .resources = {ONE_MB_TO_TWO_GB, {RESERVED, 0x80000000, 0x08000000, TESTED}},
     .low = 0x80000000,
     .top = 0x80000000},
    {.name = "UntestedReservedMemoryCountsOnS3",
     .mode = BOOT_ON_S3_RESUME,
     .resources = {ONE_MB_TO_TWO_GB, {RESERVED, 0x80000000, 0x08000000, UNTESTED}},
     .low = 0x88000000,
     .top = 0x90000000},
    {.name = "UntestedReservedMemoryDoesNotCountOnANormalBoot",
     .resources = {ONE_MB_TO_TWO_GB, {RESERVED, 0x80000000, 0x08000000, UNTESTED}},
     .low = 0x80000000,
     .top = 0x80000000},
    {.name = "AnMmioDescriptorIsNotMemory",
     .resources = {ONE_MB_TO_TWO_GB, {MMIO, 0x80000000, 0x08000000, TESTED}},
     .low = 0x80000000,
     .top = 0x80000000},
    {.name = "MemoryAbove4GbIsNotUsedOnANormalBoot",
     .resources = {ONE_MB_TO_TWO_GB, {SYSTEM_MEMORY, 0x100000000, 0x18000000, TESTED}},
     .low = 0x80000000,
     .top = 0x80000000},
    // 2 GB less 384 MB: low memory ends 128 MB below a boundary.
    {.name = "MemoryAbove4GbIsTakenOffLowMemoryOnS3",
     .mode = BOOT_ON_S3_RESUME,
     .resources = {ONE_MB_TO_TWO_GB, {SYSTEM_MEMORY, 0x100000000, 0x18000000, TESTED}},
     .low = 0x68000000,
     .top = 0x70000000},
    {.name = "NoCachePpiProgramsNothing", .resources = {ONE_MB_TO_TWO_GB}, .cachePpi = false},
};

// Everything a case does not name comes from the default scenario, so a difference between two
// cases can only come from the fields set here.
Scenario ScenarioFor(const CachingCase& c) {
    Scenario scenario = vboard::DefaultScenario();
    scenario.name = c.name;
    scenario.bootMode = c.mode;
    scenario.memory.resources = c.resources;
    scenario.cachePpi = c.cachePpi;
    return scenario;
}

// The whole conversation with the cache PPI, in order. Memory is first set write-back (6) up to
// the rounded top, then the part that is not there is set back to uncacheable (0). For a low end
// of 0x7F000000 that is 0 to 0x80000000 as type 6, then 0x1000000 bytes from 0x7F000000 as type 0.
std::vector<CacheRequest> ExpectedRequests(const CachingCase& c) {
    if (!c.cachePpi) {
        return {};
    }
    // The first range is the flash window, write-protected (5), which ends exactly at 4 GB:
    // 0xFF700000 + 0x900000 = 0x100000000. When low equals top the last range has length zero, and
    // the request is still expected.
    return {{CacheRequest::Op::Reset},
            {CacheRequest::Op::Set, 0xFF700000, 0x900000, 5},
            {CacheRequest::Op::Set, 0, c.top, 6},
            {CacheRequest::Op::Set, c.low, c.top - c.low, 0},
            {CacheRequest::Op::Activate}};
}

// Requests are compared as text so that a failure prints both lists readably. Numbers come out in
// decimal, so the flash window reads "set(4285530112, 9437184, 5); ". Base, length and type are
// left out for reset and activate, and so play no part in the comparison for them.
std::string Describe(const std::vector<CacheRequest>& requests) {
    std::string text;
    for (const CacheRequest& request : requests) {
        text += request.op == CacheRequest::Op::Reset ? "reset"
                : request.op == CacheRequest::Op::Activate
                    ? "activate"
                    : "set(" + std::to_string(request.base) + ", " +
                          std::to_string(request.length) + ", " + std::to_string(request.type) +
                          ")";
        text += "; ";
    }
    return text;
}

// Each case runs once per backend against the same expected list, which is how the backends are
// held to agree without comparing their records directly.
class Caching : public testing::TestWithParam<std::tuple<std::string, CachingCase>> {};

INSTANTIATE_TEST_SUITE_P(Backends, Caching,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::ValuesIn(CACHING_CASES)),
                         [](const auto& info) {
                             // GoogleTest needs parameter names that are unique within the suite,
                             // so a new row needs a name of its own made of letters, digits or
                             // underscores.
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(Caching, RequestsFollowTheHandedOverMemory) {
    const auto& [backend, c] = GetParam();
    const ScenarioBoot boot = BootScenario(backend, ScenarioFor(c));
    // Comparing with an empty vector, rather than asking whether it is empty, makes a failure
    // print the defects themselves.
    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});
    // Confirms that the boot really ran in the mode the case is about, since the reserved-memory
    // rows depend on it.
    EXPECT_EQ(boot.record.bootMode, c.mode);
    EXPECT_EQ(Describe(boot.record.cacheRequests), Describe(ExpectedRequests(c)));
}

// A HOB's bytes as the module laid them out, viewed as its PI layout.
template <typename T>
T View(const vboard::HobRecord& hob) {
    // This check does not stop the function, because GoogleTest's fatal assertions cannot be used
    // where a value is returned. A HOB that is too short is therefore reported here and then
    // padded below.
    EXPECT_GE(sizeof(HobHeader) + hob.data.size(), sizeof(T));
    std::vector<uint8_t> bytes(sizeof(HobHeader));
    // The record keeps the type and length apart from the bytes that follow the header, so the
    // header is rebuilt in front of them. Its last field is filled in as zero here and says
    // nothing about what the module wrote.
    const HobHeader header{hob.type, hob.length, 0};
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.insert(bytes.end(), hob.data.begin(), hob.data.end());
    // Pads a short HOB with zeros so that the copy below stays inside the buffer. A longer HOB
    // keeps its size, and only its first sizeof(T) bytes are viewed.
    bytes.resize(std::max(bytes.size(), sizeof(T)));
    T view;
    // Copying avoids reading the byte buffer through a pointer of another type, with its alignment
    // and aliasing rules. T must be trivially copyable.
    std::memcpy(&view, bytes.data(), sizeof(T));
    return view;
}

bool IsZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

struct Range {
    uint64_t base;
    uint64_t length;
};

// The fixed MMIO ranges in the order they are described, the flash window last. Written here
// from the platform's memory map, not taken from the module.
const Range MMIO_RANGES[] = {
    {0xE0000000, 0x10000000}, {0xFEC00000, 0x1000}, {0xFEE00000, 0x1000}, {0xFED10000, 0x8000},
    {0xFED18000, 0x1000},     {0xFED19000, 0x1000}, {0xFED84000, 0x1000}, {0xFF700000, 0x900000},
};

// The index of the first HOB after the memory code's descriptors, where the module's start.
size_t FirstHobAfterHandOver(const vboard::BootRecord& record, const Scenario& scenario) {
    // Other descriptors may come before the handed-over ones, so the list is searched for the
    // first of those instead of assuming an index.
    for (size_t i = 0; i < record.hobs.size(); ++i) {
        if (record.hobs[i].type != HOB_TYPE_RESOURCE_DESCRIPTOR) {
            continue;
        }
        const auto resource = View<HobResourceDescriptor>(record.hobs[i]);
        // The scenario must hand over at least one resource, since front() on an empty vector is
        // undefined.
        const ScenarioResource& first = scenario.memory.resources.front();
        // Only start and type are compared, so an earlier descriptor with the same two values
        // would be taken for the hand-over.
        if (resource.PhysicalStart == first.start && resource.ResourceType == first.type) {
            // Relies on the handed-over descriptors standing one after another: with the first at
            // index 4 and two of them, the module's HOBs start at 6.
            return i + scenario.memory.resources.size();
        }
    }
    ADD_FAILURE() << "the handed-over descriptors are not in the HOB list";
    // Returning the list's size makes the caller's bounds assertion fail and end the test before
    // it indexes the list.
    return record.hobs.size();
}

class PermanentMemoryHobs : public testing::TestWithParam<std::tuple<std::string, BootMode>> {};

INSTANTIATE_TEST_SUITE_P(Backends, PermanentMemoryHobs,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::Values(BOOT_WITH_FULL_CONFIGURATION,
                                                          BOOT_ON_S3_RESUME)),
                         [](const auto& info) {
                             return std::get<0>(info.param) +
                                    (std::get<1>(info.param) == BOOT_ON_S3_RESUME ? "_S3Resume"
                                                                                  : "_FullBoot");
                         });

TEST_P(PermanentMemoryHobs, TheCpuHobAndOnEveryBootButS3TheMmioRanges) {
    const auto& [backend, mode] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    scenario.bootMode = mode;
    const ScenarioBoot boot = BootScenario(backend, scenario);
    const auto& hobs = boot.record.hobs;
    EXPECT_EQ(boot.record.defects, std::vector<std::string>{});

    size_t next = FirstHobAfterHandOver(boot.record, scenario);
    ASSERT_LT(next, hobs.size());
    ASSERT_EQ(hobs[next].type, HOB_TYPE_CPU);
    // The exact length is asserted before viewing, so that View neither pads nor cuts the HOB.
    ASSERT_EQ(hobs[next].length, sizeof(HobCpu));
    const auto cpu = View<HobCpu>(hobs[next]);
    // These are widths in bits: 39 is the default scenario's processor, or 512 GB of address
    // space, and 16 is the 64 KB of x86 I/O ports.
    EXPECT_EQ(cpu.SizeOfMemorySpace, 39);
    EXPECT_EQ(cpu.SizeOfIoSpace, 16);
    EXPECT_TRUE(IsZero(cpu.Reserved, sizeof cpu.Reserved));
    ++next;

    if (mode == BOOT_ON_S3_RESUME) {
        // Nothing may follow the CPU HOB on this path, so it has to be the last in the list.
        EXPECT_EQ(next, hobs.size()) << "S3 resume describes no MMIO range";
        return;
    }
    // Each range takes two HOBs, a resource descriptor and then a memory allocation, so the eight
    // ranges need sixteen. This being fatal also keeps the two indexed reads in the loop within
    // the list.
    ASSERT_EQ(hobs.size() - next, 2 * std::size(MMIO_RANGES));
    for (const Range& range : MMIO_RANGES) {
        SCOPED_TRACE(::testing::Message() << std::hex << range.base);
        const auto resource = View<HobResourceDescriptor>(hobs[next++]);
        EXPECT_EQ(resource.Header.HobType, HOB_TYPE_RESOURCE_DESCRIPTOR);
        EXPECT_TRUE(IsZero(&resource.Owner, sizeof(Guid)));
        EXPECT_EQ(resource.ResourceType, MMIO);
        // Present (bit 0), initialized (bit 1) and uncacheable (bit 10). The tested bit of
        // ordinary memory is not set.
        EXPECT_EQ(resource.ResourceAttribute, 0x403u);
        EXPECT_EQ(resource.PhysicalStart, range.base);
        EXPECT_EQ(resource.ResourceLength, range.length);
        const auto allocation = View<HobMemoryAllocation>(hobs[next++]);
        EXPECT_EQ(allocation.Header.HobType, HOB_TYPE_MEMORY_ALLOCATION);
        EXPECT_TRUE(IsZero(&allocation.Name, sizeof(Guid)));
        EXPECT_EQ(allocation.MemoryBaseAddress, range.base);
        EXPECT_EQ(allocation.MemoryLength, range.length);
        EXPECT_EQ(allocation.MemoryType, 11u); // EfiMemoryMappedIO
        EXPECT_TRUE(IsZero(allocation.Reserved, sizeof allocation.Reserved));
    }
}

// CPUID leaf 0x80000000 gives the highest extended leaf, and the address width may be taken from
// leaf 0x80000008 only when that highest leaf reaches it. Otherwise the HOB carries 36.
struct AddressWidthCase {
    std::string name;
    uint32_t maxExtendedLeaf;
    uint8_t reported; // what leaf 0x80000008 would say
    uint8_t width;    // what the CPU HOB carries
};

// The rows stand on both sides of the limit, 0x80000007 and 0x80000008. The two fallback rows
// still report 46, so code that read the leaf without checking the maximum would put 46 in the HOB
// and fail.
const AddressWidthCase ADDRESS_WIDTHS[] = {
    {"LeafPresent", 0x80000008, 46, 46},
    {"LaterLeavesToo", 0x8000001F, 52, 52},
    {"HighestLeafBelowAddressSizes", 0x80000007, 46, 36},
    {"NoExtendedLeaves", 0x80000000, 46, 36},
};

class AddressWidth : public testing::TestWithParam<std::tuple<std::string, AddressWidthCase>> {};

INSTANTIATE_TEST_SUITE_P(Backends, AddressWidth,
                         testing::Combine(testing::ValuesIn(BACKENDS),
                                          testing::ValuesIn(ADDRESS_WIDTHS)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

TEST_P(AddressWidth, TheCpuHobCarriesWhatTheProcessorReports) {
    const auto& [backend, c] = GetParam();
    Scenario scenario = vboard::DefaultScenario();
    scenario.cpu.maxExtendedLeaf = c.maxExtendedLeaf;
    scenario.cpu.addressWidth = c.reported;
    const ScenarioBoot boot = BootScenario(backend, scenario);
    // Takes the first CPU HOB wherever it stands; its place in the list is the concern of the
    // PermanentMemoryHobs test.
    const auto cpu =
        std::find_if(boot.record.hobs.begin(), boot.record.hobs.end(),
                     [](const vboard::HobRecord& hob) { return hob.type == HOB_TYPE_CPU; });
    ASSERT_NE(cpu, boot.record.hobs.end());
    EXPECT_EQ(View<HobCpu>(*cpu).SizeOfMemorySpace, c.width);
}

constexpr uint32_t S3_SIDEBAND_REGISTER = 0xFDAE0720;
// Lies in the 0xFED10000 range of MMIO_RANGES, at offset 0x5D10.
constexpr uint32_t MCH_SCRATCH_PAD = 0xFED15D10;

// Keeps reads and writes alike, in trace order. Only the starting address is compared, so a wider
// access that begins lower and covers the register is not found.
std::vector<TraceRecord> AccessesTo(const ScenarioBoot& boot, uint32_t address) {
    std::vector<TraceRecord> found;
    std::copy_if(
        boot.trace.begin(), boot.trace.end(), std::back_inserter(found),
        [&](const TraceRecord& r) { return r.kind == AccessKind::Mem && r.address == address; });
    return found;
}

class MemoryPolicyReadyWrites : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Backends, MemoryPolicyReadyWrites, testing::ValuesIn(BACKENDS));

// On S3 resume the register is read and written back masked to bits 31, 26 and 9; a full boot
// leaves it to the pad programming alone.
TEST_P(MemoryPolicyReadyWrites, S3ResumeMasksTheSidebandRegister) {
    Scenario full = vboard::DefaultScenario();
    Scenario s3 = full;
    s3.bootMode = BOOT_ON_S3_RESUME;
    const auto normal = AccessesTo(BootScenario(GetParam(), full), S3_SIDEBAND_REGISTER);
    const auto resumed = AccessesTo(BootScenario(GetParam(), s3), S3_SIDEBAND_REGISTER);
    // The full boot's accesses serve as the baseline, so the test does not depend on how many the
    // pad programming makes. The assertion also ensures that there are two last records to index.
    ASSERT_EQ(resumed.size(), normal.size() + 2);
    const TraceRecord& read = resumed[resumed.size() - 2];
    const TraceRecord& write = resumed.back();
    EXPECT_EQ(read.dir, AccessDir::Read);
    EXPECT_EQ(read.width, 32);
    EXPECT_EQ(write.dir, AccessDir::Write);
    EXPECT_EQ(write.width, 32);
    // Consecutive sequence numbers mean that no other traced access came between the read and the
    // write.
    EXPECT_EQ(write.seq, read.seq + 1);
    EXPECT_EQ(write.value, read.value & 0x84000200);
    // Without this, a register that held only masked bits would let a module pass that wrote the
    // value back unmasked.
    EXPECT_NE(read.value, write.value) << "the mask should change the register's value";
}

TEST_P(MemoryPolicyReadyWrites, AFlashUpdateSetsTheScratchPadAndNoOtherBootDoes) {
    Scenario update = vboard::DefaultScenario();
    // The flash-update mode is reached through a pending capsule and not by setting bootMode, so
    // the mode is asserted before the writes are judged.
    update.capsule = vboard::CapsuleState::Pending;
    const ScenarioBoot flash = BootScenario(GetParam(), update);
    ASSERT_EQ(flash.record.bootMode, BOOT_ON_FLASH_UPDATE);
    const auto writes = AccessesTo(flash, MCH_SCRATCH_PAD);
    // The list holds reads as well, so a size of one also rules out a read before the write.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].dir, AccessDir::Write);
    EXPECT_EQ(writes[0].width, 8);
    EXPECT_EQ(writes[0].value, 1u);
    EXPECT_FALSE(writes[0].unclaimed) << "the memory controller's window decodes the scratch-pad";

    for (const BootMode mode : {BOOT_WITH_FULL_CONFIGURATION, BOOT_ON_S3_RESUME}) {
        Scenario other = vboard::DefaultScenario();
        other.bootMode = mode;
        EXPECT_TRUE(AccessesTo(BootScenario(GetParam(), other), MCH_SCRATCH_PAD).empty());
    }
}

} // namespace
