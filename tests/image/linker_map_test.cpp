// Names from lld-link's map: MSVC undecoration into the form the host backend reports, and
// symbols moved to the base the image runs at.
#include "image/LinkerMap.h"
#include "image/MsvcNames.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vboard {
namespace {

struct Decoration {
    const char* decorated;
    const char* plain;
};

// Scopes are listed innermost first, so f@S@ns reads ns::S::f. In template arguments a digit
// stands for itself plus one ($02 is 3), while letters are hex digits counted from A = 0 and ended
// by @ ($0BAA@ is 0x100, or 256). A lone digit in a scope repeats an earlier name: in
// Run@Task@ns@1 the 1 is Task. C names lose one leading underscore and any @N suffix.
const Decoration DECORATIONS[] = {
    {"?ProgramPad@gpio@@YAXI@Z", "gpio::ProgramPad"},
    {"?f@S@ns@@SAHH@Z", "ns::S::f"},
    {"??0Foo@bar@@QAE@XZ", "bar::Foo::Foo"},
    {"??1Foo@@QAE@XZ", "Foo::~Foo"},
    {"??$Max@I@@YAIII@Z", "Max<unsigned int>"},
    {"??$Table@$02H@@YAHXZ", "Table<3, int>"},
    {"??$Fill@$0BAA@@@YAXXZ", "Fill<256>"},
    {"??$Pick@VPad@gpio@@@@YAXXZ", "Pick<gpio::Pad>"},
    {"?Get@?$Box@H@@QAEHXZ", "Box<int>::Get"},
    {"?Helper@?A0x1b2c3d4e@pch@@YAXXZ", "pch::Helper"},
    {"?Run@Task@ns@1@YAXXZ", "Task::ns::Task::Run"},
    {"_BoardInitPeiEntryPoint", "BoardInitPeiEntryPoint"},
    {"__aulldiv", "_aulldiv"},
    {"_Stall@4", "Stall"},
    {"@Fast@8", "Fast"},
    {"memcpy", "memcpy"},
    // Not understood: kept as they are.
    {"??_C@_05ABCDEF@hello?$AA@", "??_C@_05ABCDEF@hello?$AA@"},
    {"?Broken", "?Broken"},
    {"?Bad@9@YAXXZ", "?Bad@9@YAXXZ"},
};

TEST(MsvcNames, UndecoratesToQualifiedNames) {
    for (const auto& [decorated, plain] : DECORATIONS) {
        EXPECT_EQ(UndecoratedName(decorated), plain) << decorated;
    }
}

// The layout lld-link 14 writes, for an image linked at 0x10000000.
constexpr std::string_view MAP = R"( BoardInitPei

 Timestamp is 00000000 (Thu Jan  1 00:00:00 1970)

 Preferred load address is 0000000010000000

 Start         Length     Name                   Class
 0001:00000000 00000026H .text                   CODE
 0002:00000000 00000010H .rdata                  DATA

  Address         Publics by Value              Rva+Base               Lib:Object

 0001:00000000       ?f@S@ns@@SAHH@Z            0000000010000220     m.obj
 0001:00000008       ?g@@YAHG@Z                 0000000010000228     m.obj
 0001:00000014       _BoardInitPeiEntryPoint    0000000010000234     m.obj

 entry point at         0001:00000014

 Static symbols

 0001:00000020       ?Local@?A0x12345678@@YAXXZ 0000000010000240     m.obj
 0002:00000000       _table                     0000000010000260     m.obj
)";

TEST(LinkerMap, FindsTheFunctionOfAnAddressAtTheLoadBase) {
    // Symbols move by the difference between the two bases: f at 0x10000220 is 0x220 into the
    // image, so it runs at 0xFFD1AB40.
    const LinkerMap map = LinkerMap::Parse(MAP, 0xFFD1A920);
    constexpr uint32_t TEXT = 0xFFD1A920 + 0x220;
    EXPECT_EQ(map.FunctionAt(TEXT), "ns::S::f");
    // A function reaches up to the next symbol, so f covers offsets 0 to 7 and g starts at 8.
    EXPECT_EQ(map.FunctionAt(TEXT + 7), "ns::S::f");
    EXPECT_EQ(map.FunctionAt(TEXT + 8), "g");
    EXPECT_EQ(map.FunctionAt(TEXT + 0x14), "BoardInitPeiEntryPoint");
    // Static symbols count too. Local has no successor in its section, so the section length of
    // 0x26 ends it and 0x25 is its last byte.
    EXPECT_EQ(map.FunctionAt(TEXT + 0x25), "Local");
    EXPECT_EQ(map.FunctionAt(TEXT + 0x26), "") << "past the end of .text";
    EXPECT_EQ(map.FunctionAt(TEXT - 1), "");
    EXPECT_EQ(map.FunctionAt(0xFFD1A920 + 0x260), "") << "data is no function";
    EXPECT_EQ(map.AddressOf("BoardInitPeiEntryPoint"), TEXT + 0x14);
    // The lookup by name leaves out data as well, although the map lists _table.
    EXPECT_EQ(map.AddressOf("table"), std::nullopt);
}

TEST(LinkerMap, RejectsTextThatIsNoMap) {
    EXPECT_THROW(LinkerMap::Parse("just some text\n", 0), std::runtime_error);
}

} // namespace
} // namespace vboard
