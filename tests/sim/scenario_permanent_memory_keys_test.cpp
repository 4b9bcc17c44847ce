// The scenario keys of permanent memory: the descriptors the memory code hands over, the
// processor's extended leaves and the cache PPI.
#include "ScenarioText.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace vboard {
namespace {

// Ties the four members into a tuple of references so that two descriptors can be compared field
// by field without an operator== on the type. The tuple holds no copies, so the descriptor must
// outlive it; in the comparisons below both sides are named objects that do.
auto Fields(const ScenarioResource& r) {
    return std::tie(r.type, r.start, r.length, r.attribute);
}

// The three descriptors differ in how they are written: a type by name, a type by number, and one
// that leaves out the attribute.
TEST(ScenarioPermanentMemoryKeys, EveryKeyReachesTheScenario) {
    const Scenario scenario = ParseAs("memory.toml", R"(
[memory]
resources = [
  { type = "SYSTEM_MEMORY", start = 0x100000, length = 0x7EF00000, attribute = 0x3C07 },
  { type = 5, start = 0x80000000, length = 0x8000000, attribute = 0x3C03 },
  { type = "MEMORY_RESERVED", start = 0x100000000, length = 0x40000000 },
]
[cpu]
max_extended_leaf = 0x80000007
address_width = 46
[ppis]
cache = false
)");
    // Must be an ASSERT: the loop below indexes three elements, and going on with a shorter list
    // would read past its end.
    ASSERT_EQ(scenario.memory.resources.size(), 3u);
    // SYSTEM_MEMORY becomes 0 and MEMORY_RESERVED becomes 5, the same as the number written in the
    // second entry. The third entry gives no attribute and gets 0x3C07. Its start, 0x100000000, is
    // 4 GiB and would be lost in a 32-bit field.
    const ScenarioResource expected[] = {{0, 0x100000, 0x7EF00000, 0x3C07},
                                         {5, 0x80000000, 0x8000000, 0x3C03},
                                         {5, 0x100000000, 0x40000000, 0x3C07}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Fields(scenario.memory.resources[i]), Fields(expected[i])) << i;
    }
    // One below leaf 0x80000008, the leaf that reports the address width, so this processor
    // doesn't offer that leaf even though address_width is set.
    EXPECT_EQ(scenario.cpu.maxExtendedLeaf, 0x80000007u);
    EXPECT_EQ(scenario.cpu.addressWidth, 46);
    EXPECT_FALSE(scenario.cachePpi);
}

// The three tables are present but empty, so naming a table without any keys must not clear its
// defaults.
TEST(ScenarioPermanentMemoryKeys, DefaultsAreTheBoardsOwn) {
    const Scenario scenario = ParseAs("memory.toml", "[memory]\n[cpu]\n[ppis]\n");
    ASSERT_EQ(scenario.memory.resources.size(), 1u);
    // 0x100000 + 0x7FF00000 = 0x80000000, so the single default descriptor runs from 1 MiB up to 2
    // GiB.
    const ScenarioResource oneMbToTwoGb{0, 0x100000, 0x7FF00000, 0x3C07};
    EXPECT_EQ(Fields(scenario.memory.resources[0]), Fields(oneMbToTwoGb));
    EXPECT_EQ(scenario.cpu.maxExtendedLeaf, 0x80000008u);
    EXPECT_EQ(scenario.cpu.addressWidth, 39);
    EXPECT_TRUE(scenario.cachePpi);
}

// An empty array is not the same as a missing key: it replaces the default descriptor with
// nothing, where leaving the key out keeps it.
TEST(ScenarioPermanentMemoryKeys, AnEmptyListIsAMemoryCodeThatReportsNothing) {
    EXPECT_TRUE(ParseAs("memory.toml", "[memory]\nresources = []\n").memory.resources.empty());
}

// TOML spells the same array in two ways, and the [[...]] form must be read like the inline one.
// The count of one also shows that the entry takes the place of the default descriptor and isn't
// added to it.
TEST(ScenarioPermanentMemoryKeys, ArraysOfTablesAreAcceptedToo) {
    const Scenario scenario = ParseAs("memory.toml", R"(
[[memory.resources]]
type = 0
start = 0
length = 0xA0000
)");
    ASSERT_EQ(scenario.memory.resources.size(), 1u);
    EXPECT_EQ(scenario.memory.resources[0].length, 0xA0000u);
}

struct BadValue {
    const char* toml;
    const char* message;
};

// A fault in the list as a whole is reported against 'memory.resources'; a fault inside a
// descriptor names the entry, counted from 1, and then the bare key. The start and length limits
// stop at 0x7FFFFFFFFFFFFFFF because TOML integers are signed 64-bit numbers.
const BadValue BAD_VALUES[] = {
    {"[memory]\nresources = 1",
     "memory.toml:2: key 'memory.resources': expected an array of inline tables {type, start, "
     "length, attribute}, e.g. [{type = \"SYSTEM_MEMORY\", start = 0x100000, length = "
     "0x7FF00000, attribute = 0x3C07}], got 1"},
    {"[memory]\nresources = [1, 2]",
     "memory.toml:2: key 'memory.resources': expected an array of inline tables {type, start, "
     "length, attribute}, e.g. [{type = \"SYSTEM_MEMORY\", start = 0x100000, length = "
     "0x7FF00000, attribute = 0x3C07}], got an array"},
    {"[memory]\nresources = [{ type = \"RAM\", start = 0, length = 1 }]",
     "memory.toml:2: [[memory.resources]] entry 1: key 'type': expected an integer 0..0xFFFFFFFF "
     "or a resource type name (SYSTEM_MEMORY, MEMORY_MAPPED_IO, IO, FIRMWARE_DEVICE, "
     "MEMORY_MAPPED_IO_PORT, MEMORY_RESERVED, IO_RESERVED), got \"RAM\""},
    {"[memory]\nresources = [{ type = 0, start = -1, length = 1 }]",
     "memory.toml:2: [[memory.resources]] entry 1: key 'start': expected an integer "
     "0..0x7FFFFFFFFFFFFFFF (the physical start address), got -1 (out of range)"},
    {"[memory]\nresources = [{ type = 0, start = 0, length = \"1\" }]",
     "memory.toml:2: [[memory.resources]] entry 1: key 'length': expected an integer "
     "0..0x7FFFFFFFFFFFFFFF (bytes), got \"1\""},
    {"[memory]\nresources = [{ type = 0, start = 0, length = 1, attribute = 0x100000000 }]",
     "memory.toml:2: [[memory.resources]] entry 1: key 'attribute': expected an integer "
     "0..0xFFFFFFFF (the resource attribute bits), got 4294967296 (out of range)"},
    {"[memory]\nresources = [{ type = 0, length = 1 }]",
     "memory.toml:2: [[memory.resources]] entry 1: missing key 'start' (an integer "
     "0..0x7FFFFFFFFFFFFFFF (the physical start address))"},
    {"[memory]\nresources = [{ type = 0, start = 0, length = 1, owner = 2 }]",
     "memory.toml:2: [[memory.resources]] entry 1: unknown key 'owner'; expected one of: type, "
     "start, length, attribute"},
    {"[cpu]\nmax_extended_leaf = true",
     "memory.toml:2: key 'cpu.max_extended_leaf': expected an integer 0..0xFFFFFFFF (CPUID leaf "
     "0x80000000 EAX), got true"},
    {"[cpu]\naddress_width = 65",
     "memory.toml:2: key 'cpu.address_width': expected an integer 1..64 (physical address bits, "
     "CPUID leaf 0x80000008), got 65 (out of range)"},
    {"[ppis]\ncache = \"yes\"",
     "memory.toml:2: key 'ppis.cache': expected true or false, got \"yes\""},
};

TEST(ScenarioPermanentMemoryKeys, BadValuesNameTheKeyAndWhatItTakes) {
    for (const BadValue& bad : BAD_VALUES) {
        EXPECT_EQ(ErrorOf("memory.toml", bad.toml), bad.message);
    }
}

TEST(ScenarioPermanentMemoryKeys, AtMostSixtyFourDescriptors) {
    std::string many = "[memory]\nresources = [";
    for (int i = 0; i < 65; ++i) {
        many += "{ type = 0, start = 0, length = 1 },";
    }
    many += "]\n";
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text. The long description that follows is left out here, and the reason at its
    // end is looked for separately.
    EXPECT_EQ(ErrorOf("memory.toml", many)
                  .rfind("memory.toml:2: key 'memory.resources': "
                         "expected an array of inline tables",
                         0),
              0u);
    EXPECT_NE(ErrorOf("memory.toml", many).find("(more than 64 descriptors)"), std::string::npos);
}

} // namespace
} // namespace vboard
