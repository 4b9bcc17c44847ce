// The host backend: guest memory is host memory, a guest call is a cdecl call, and service
// entries are distinct host functions that reach their handlers with the caller's stack words.
#include "core/EntryPoint.h"
#include "core/PeiServicesHelpers.h"
#include "guest/HostGuest.h"
#include "guest/ModuleSymbols.h"
#include "guest/ServiceThunks.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace vboard {
namespace {

// The cast compiles only where pointers are 32 bits wide, which the host backend needs because it
// uses host addresses as guest addresses.
uint32_t Addr(const void* pointer) {
    return reinterpret_cast<uint32_t>(pointer);
}
template <typename F>
uint32_t FunctionAddr(F* function) {
    return reinterpret_cast<uint32_t>(function);
}

// Puts the sum of the first four words in the high half and the exclusive or of the last four in
// the low half, so a lost word or swapped result halves show up.
uint64_t EightWords(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                    uint32_t g, uint32_t h) {
    return (uint64_t{a + b + c + d} << 32) | (e ^ f ^ g ^ h);
}
uint64_t ShiftLeft(uint64_t value, uint32_t count) {
    return value << count;
}
uint16_t Narrow(uint16_t value, uint8_t add) {
    return static_cast<uint16_t>(value + add);
}
// Stands in for module code that calls a board service through a pointer it was handed.
uint32_t CallThrough(uint32_t function, uint32_t argument) {
    // Adding 1 tells the caller's own result apart from the one the service returned.
    return reinterpret_cast<uint32_t (*)(uint32_t)>(function)(argument) + 1;
}

TEST(HostGuest, MapsPageAlignedWritableRegionsAndTheirAddressesAreHostAddresses) {
    auto guest = MakeHostGuest();
    EXPECT_EQ(guest->BackendName(), "host");
    // Both regions ask for the same address, yet they must come out apart. The 100-byte region
    // counts as a full page in the overlap check below.
    const uint32_t a = guest->MapRam("a", 0x00700000, 100);
    const uint32_t b = guest->MapRam("b", 0x00700000, 0x3000);
    EXPECT_EQ(a % 4096, 0u);
    EXPECT_EQ(b % 4096, 0u);
    EXPECT_TRUE(a + 4096 <= b || b + 0x3000 <= a);
    // The last word of the region must be writable, and a plain host pointer must see the value.
    guest->Write<uint32_t>(b + 0x2FFC, 0x12345678);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(b + 0x2FFC), 0x12345678u);
    uint32_t local = 0xCAFE;
    EXPECT_EQ(guest->Read<uint32_t>(Addr(&local)), 0xCAFEu);
    // Bytes gives a view of the memory itself, not a copy, so its address is that of the local
    // variable.
    EXPECT_EQ(guest->Bytes(Addr(&local), 4).data(), reinterpret_cast<std::byte*>(&local));
}

TEST(HostGuest, TheNullPageFaults) {
    auto guest = MakeHostGuest();
    EXPECT_THROW(guest->Bytes(0, 4), GuestFault);
    // Covers the last word of the first page, so the whole page faults and not just address zero.
    EXPECT_THROW(guest->Bytes(0xFFC, 4), GuestFault);
    // Eight bytes from here run past the end of the 32-bit address space. The range must be
    // refused, not wrapped round to low addresses.
    EXPECT_THROW(guest->Bytes(0xFFFFFFFC, 8), GuestFault);
    EXPECT_THROW(guest->Call(0, {}), GuestFault);
}

TEST(HostGuest, CallPassesStackWordsAndReturnsEdxEax) {
    auto guest = MakeHostGuest();
    const std::array<uint32_t, 8> eight{1, 2, 3, 4, 0x10, 0x20, 0x40, 0x80};
    // 1 + 2 + 3 + 4 = 10 comes back in EDX, and 0x10 ^ 0x20 ^ 0x40 ^ 0x80 = 0xF0 in EAX.
    EXPECT_EQ(guest->Call(FunctionAddr(&EightWords), eight), (uint64_t{10} << 32) | 0xF0);
    // A 64-bit argument is two words, low half first.
    const std::array<uint32_t, 3> wide{0x80000001, 0x1, 4};
    // The words 0x80000001 and 1 join to 0x180000001; the third word is the shift count.
    EXPECT_EQ(guest->Call(FunctionAddr(&ShiftLeft), wide), 0x1'8000'0001ull << 4);
    const std::array<uint32_t, 2> narrow{0xFFF0, 0x0F};
    // Each narrow argument still takes a full stack word. For a 16-bit result only the low half of
    // EAX is defined, so the rest is cut off before comparing.
    EXPECT_EQ(static_cast<uint16_t>(guest->Call(FunctionAddr(&Narrow), narrow)), 0xFFFF);
    const std::array<uint32_t, 13> thirteen{};
    // Thirteen words are more than a call accepts, and it is refused with an exception.
    EXPECT_THROW(guest->Call(FunctionAddr(&EightWords), thirteen), std::invalid_argument);
}

TEST(HostGuest, ServiceEntriesAreDistinctAndForwardTheCallersWords) {
    auto guest = MakeHostGuest();
    std::vector<std::array<uint32_t, 3>> seen;
    std::set<uint32_t> entries;
    for (uint32_t i = 0; i < 5; ++i) {
        // Each handler captures its own index, so the records show which one an entry really
        // reached. The fixed high half checks that EDX comes back too.
        entries.insert(guest->AddServiceEntry("probe", [&seen, i](ServiceArgs args) {
            seen.push_back({i, args[0], args[1]});
            return (uint64_t{0xEDEDEDED} << 32) | (args[0] * 2 + i);
        }));
    }
    ASSERT_EQ(entries.size(), 5u);
    // The set is sorted by address, so the third element need not be the third entry added. Its
    // index is therefore worked out from the result below.
    const uint32_t third = *std::next(entries.begin(), 2);
    using TwoWords = uint64_t (*)(uint32_t, uint32_t);
    const std::vector<uint32_t> ordered(entries.begin(), entries.end());
    for (uint32_t entry : ordered) {
        reinterpret_cast<TwoWords>(entry)(7, 8);
    }
    ASSERT_EQ(seen.size(), 5u);
    std::set<uint32_t> handlers;
    for (const auto& call : seen) {
        handlers.insert(call[0]);
        EXPECT_EQ(call[1], 7u);
        EXPECT_EQ(call[2], 8u);
    }
    // Five calls reached five different handlers, so no two entries share one.
    EXPECT_EQ(handlers.size(), 5u);
    const uint64_t result = reinterpret_cast<TwoWords>(third)(21, 0);
    EXPECT_EQ(result >> 32, 0xEDEDEDEDu);
    // The handler returns 21 * 2 + i, so taking off 42 leaves its index, which must match the one
    // it recorded last.
    EXPECT_EQ(static_cast<uint32_t>(result) - 42, seen.back()[0]);
}

TEST(HostGuest, GuestCodeCallsAServiceNestedInsideAGuestCall) {
    auto guest = MakeHostGuest();
    const uint32_t entry =
        guest->AddServiceEntry("double", [](ServiceArgs args) { return uint64_t{args[0] * 2}; });
    const std::array<uint32_t, 2> args{entry, 5};
    // CallThrough passes 5 to the service, gets 10 and adds 1.
    EXPECT_EQ(static_cast<uint32_t>(guest->Call(FunctionAddr(&CallThrough), args)), 11u);
}

// The exception has to cross the frames of CallThrough and of the guest call and arrive with its
// own type, so a service can end a run from deep inside the module.
TEST(HostGuest, AnExceptionFromAServiceUnwindsThroughTheGuestFrames) {
    auto guest = MakeHostGuest();
    const uint32_t entry = guest->AddServiceEntry(
        "reset", [](ServiceArgs) -> uint64_t { throw std::runtime_error("reset"); });
    const std::array<uint32_t, 2> args{entry, 5};
    EXPECT_THROW(guest->Call(FunctionAddr(&CallThrough), args), std::runtime_error);
}

// Every round uses up the whole pool, so the second and third can succeed only if the guest before
// them gave its entries back when it was destroyed.
TEST(HostGuest, EntriesGoBackToThePoolWithTheirGuest) {
    for (uint32_t round = 0; round < 3; ++round) {
        auto guest = MakeHostGuest();
        for (uint32_t i = 0; i < SERVICE_THUNK_COUNT; ++i) {
            guest->AddServiceEntry("fill", [](ServiceArgs) { return uint64_t{0}; });
        }
        EXPECT_THROW(
            guest->AddServiceEntry("one too many", [](ServiceArgs) { return uint64_t{0}; }),
            std::length_error);
    }
}

TEST(HostGuest, TheEntryPointIsTheModulesAndModuleFunctionsHaveTheirNames) {
    auto guest = MakeHostGuest();
    EXPECT_EQ(guest->ModuleEntryPoint(), FunctionAddr(&BoardInitPeiEntryPoint));
    EXPECT_EQ(guest->ModuleFunctionAt(guest->ModuleEntryPoint()), "BoardInitPeiEntryPoint");
    // An address inside a function resolves to that function's name, not only its first byte.
    EXPECT_EQ(guest->ModuleFunctionAt(guest->ModuleEntryPoint() + 1), "BoardInitPeiEntryPoint");
    EXPECT_EQ(guest->ModuleFunctionAt(FunctionAddr(&GetPeiServices)), "GetPeiServices");
    EXPECT_EQ(guest->ModuleFunctionAt(FunctionAddr(&GuidEqual)), "GuidEqual");
    // Board and test code in the same executable is not module code.
    EXPECT_EQ(guest->ModuleFunctionAt(FunctionAddr(&EightWords)), "");
    EXPECT_EQ(guest->ModuleFunctionAt(FunctionAddr(&MakeHostGuest)), "");
    // A service entry is board code as well, so a look-up gives an empty name.
    const uint32_t entry = guest->AddServiceEntry("probe", [](ServiceArgs) { return uint64_t{0}; });
    EXPECT_EQ(guest->ModuleFunctionAt(entry), "");
    EXPECT_EQ(guest->ModuleFunctionAt(0x1000), "");
}

TEST(PlainFunctionName, KeepsTheQualifiedNameOnly) {
    // The name loses its return type, parameters, trailing const, clone suffix and anonymous
    // namespaces, but keeps named scopes and template arguments. The parenthesis in Table<(Kind)1,
    // 4u> must therefore not be taken for the start of the parameters.
    const struct {
        const char* demangled;
        const char* plain;
    } cases[] = {
        {"GetPeiServices()", "GetPeiServices"},
        {"ConfigureGpioPads(GpioPadEntry const*, unsigned int)", "ConfigureGpioPads"},
        {"BoardInitPeiEntryPoint", "BoardInitPeiEntryPoint"},
        {"(anonymous namespace)::ReadByte(unsigned char)", "ReadByte"},
        {"gpio::(anonymous namespace)::Pad::Program() const", "gpio::Pad::Program"},
        {"unsigned long long Table<(Kind)1, 4u>(unsigned int)", "Table<(Kind)1, 4u>"},
        {"MemoryDiscoveredCallback(PeiServicesTable const**, NotifyDescriptor const*, void*) "
         "[clone .cold]",
         "MemoryDiscoveredCallback"},
        {"Select(void (*)(int), int)", "Select"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlainFunctionName(c.demangled), c.plain) << c.demangled;
    }
}

} // namespace
} // namespace vboard
