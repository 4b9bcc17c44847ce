// The reports of permanent memory on a hand-made boot: the cache PPI's calls in order, in text
// and JSON, and the resource, allocation and CPU HOBs decoded in the JSON HOB list.
#include "JsonReport.h"
#include "SampleBoot.h"
#include "TextReport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sim {

using vboard::BootRecord;
using vboard::CacheRequest;
using vboard::HobRecord;

namespace {

using json = nlohmann::json;

// Checks how the reports show the cache PPI's calls and three decoded HOB types. This helper
// replaces the HOB list of SampleBoot with one CPU, one resource and one allocation HOB and adds
// four cache requests; the tests render that boot as text or JSON. The plain SampleBoot covers the
// case without requests, and a truncated HOB covers the limit of decoding.
BootRecord WithPermanentMemory() {
    BootRecord boot = SampleBoot();
    boot.cacheRequests = {{CacheRequest::Op::Reset},
                          {CacheRequest::Op::Set, 0xFF700000, 0x900000, 5},
                          {CacheRequest::Op::Set, 0x100000000, 0x7F000000, 6},
                          {CacheRequest::Op::Activate}};
    // Empty braces zero the whole structure, so the reserved bytes have known values when the raw
    // data is compared.
    HobCpu cpu{};
    // The header's length is the full structure size; a HOB that claims less is not decoded.
    cpu.Header = {HOB_TYPE_CPU, sizeof cpu, 0};
    cpu.SizeOfMemorySpace = 39;
    cpu.SizeOfIoSpace = 16;
    HobResourceDescriptor resource{};
    resource.Header = {HOB_TYPE_RESOURCE_DESCRIPTOR, sizeof resource, 0};
    resource.Owner = UNKNOWN_GUID;
    resource.ResourceType = 1;
    resource.ResourceAttribute = 0x403;
    resource.PhysicalStart = 0xE0000000;
    resource.ResourceLength = 0x10000000;
    HobMemoryAllocation allocation{};
    allocation.Header = {HOB_TYPE_MEMORY_ALLOCATION, sizeof allocation, 0};
    // Above 4 GiB on purpose, so a base cut to 32 bits would show up as 0xFF700000.
    allocation.MemoryBaseAddress = 0x1FF700000;
    allocation.MemoryLength = 0x900000;
    allocation.MemoryType = 11;
    // The addresses follow from the sizes: the CPU HOB takes 0x10 bytes and the resource HOB 0x30,
    // giving 0x800010 and 0x800040.
    boot.hobs = {HobOf(0x800000, cpu), HobOf(0x800010, resource), HobOf(0x800040, allocation)};
    return boot;
}

TEST(PermanentMemoryReport, TextListsTheCacheRequestsInCallOrder) {
    std::ostringstream text;
    WriteTextReport(text, WithPermanentMemory());
    // Matched as one block including line ends, so order, numbering and the absence of lines in
    // between are all checked. Numbers are padded to eight hex digits and grow beyond that when
    // needed, as 0x100000000 does.
    EXPECT_NE(text.str().find("Cache requests (4, in call order, through CachePpi)\n"
                              "    1  ResetCache\n"
                              "    2  SetCache 0xFF700000 length 0x00900000 5 write-protected\n"
                              "    3  SetCache 0x100000000 length 0x7F000000 6 write-back\n"
                              "    4  ActivateCache\n"),
              std::string::npos)
        << text.str();
}

TEST(PermanentMemoryReport, TextSaysWhenNothingWasAskedOfTheCache) {
    std::ostringstream text;
    WriteTextReport(text, SampleBoot());
    // The leading line end ties the match to the start of a line.
    EXPECT_NE(text.str().find("\nCache requests: none\n"), std::string::npos) << text.str();
}

TEST(PermanentMemoryReport, JsonListsTheCacheRequestsInCallOrder) {
    // Dumping and parsing again gives a plain json value, which compares without regard to member
    // order.
    const json report = json::parse(JsonReport(WithPermanentMemory()).dump());
    // JSON has no hex numbers, so the bases are in decimal: 4285530112 is 0xFF700000. Reset and
    // activate carry no range, and their objects hold op alone.
    EXPECT_EQ(report["cache_requests"], json::parse(R"([{"op": "reset"},
                              {"op": "set", "base": 4285530112, "length": 9437184, "type": 5},
                              {"op": "set", "base": 4294967296, "length": 2130706432, "type": 6},
                              {"op": "activate"}])"));
    EXPECT_EQ(json::parse(JsonReport(SampleBoot()).dump())["cache_requests"], json::array());
}

TEST(PermanentMemoryReport, JsonDecodesTheCpuResourceAndAllocationHobs) {
    const json hobs = json::parse(JsonReport(WithPermanentMemory()).dump())["hobs"];
    ASSERT_EQ(hobs.size(), 3u);
    EXPECT_EQ(hobs[0]["cpu"], (json{{"memory_space_bits", 39}, {"io_space_bits", 16}}));
    EXPECT_EQ(hobs[1]["resource"], (json{{"owner", "A1B2C3D4-0E0F-ABCD-EF01-23456789ABCD"},
                                         {"type", 1},
                                         {"attribute", 0x403},
                                         {"start", 0xE0000000},
                                         {"length", 0x10000000}}));
    // The allocation's name was never set and is shown as the zero GUID, not left out.
    EXPECT_EQ(hobs[2]["allocation"], (json{{"name", "00000000-0000-0000-0000-000000000000"},
                                           {"base", 0x1FF700000},
                                           {"length", 0x900000},
                                           {"memory_type", 11}}));
    // The raw bytes stay beside the fields.
    EXPECT_EQ(hobs[0]["data"], "2710000000000000");
}

TEST(PermanentMemoryReport, AShortHobIsNotDecoded) {
    BootRecord boot = SampleBoot();
    HobRecord cpu;
    cpu.type = HOB_TYPE_CPU;
    // Eight bytes of header and four of data. Both width bytes are present, but the structure
    // needs 16 bytes in all, so only the raw data is reported.
    cpu.length = 12;
    cpu.data = {39, 16, 0, 0};
    boot.hobs = {cpu};
    const json hob = json::parse(JsonReport(boot).dump())["hobs"][0];
    EXPECT_FALSE(hob.contains("cpu"));
    EXPECT_EQ(hob["data"], "27100000");
}

} // namespace
} // namespace sim
