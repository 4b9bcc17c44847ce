// Address decode of the bus: which model an access reaches, at which offset, and what an
// unclaimed access reads and how it is marked.
#include "bus/Bus.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace vboard {
namespace {

// Reads return a pattern of the offset so a wrong offset shows; every call is kept.
class ProbeDevice : public IoDevice, public MmioDevice {
public:
    struct Call {
        uint32_t offset;
        unsigned width;
        // Empty for a read, which keeps a read distinct from a write of zero.
        std::optional<uint64_t> written;
    };

    uint32_t IoRead(uint16_t offset, unsigned width) override {
        calls.push_back({offset, width, std::nullopt});
        return 0xA5000000u | offset;
    }
    void IoWrite(uint16_t offset, unsigned width, uint32_t value) override {
        calls.push_back({offset, width, value});
    }
    uint64_t MmioRead(uint32_t offset, unsigned width) override {
        calls.push_back({offset, width, std::nullopt});
        // The upper half is non-zero, so a 64-bit read cut to 32 bits would show.
        return 0x1122334455000000ull | offset;
    }
    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override {
        calls.push_back({offset, width, value});
    }

    std::vector<Call> calls;
};

class BusDecode : public ::testing::Test {
public:
    // One claim of each kind: a port range, a PCI function, a sideband port and a plain memory
    // block. The tests below rely on these exact bounds.
    BusDecode() {
        bus.MapIo(0x1800, 0x100, acpi);
        bus.MapPciFunction(31, 2, pmc);
        bus.MapSideband(0xEF, dmi);
        bus.MapMmio(0xFED1A000, 0x1000, heci);
    }

    Clock clock;
    Trace trace;
    // Built from the clock and the trace, so it must stay declared after them: members are
    // constructed in declaration order.
    Bus bus{clock, trace};
    ProbeDevice acpi, pmc, dmi, heci;
};

struct DecodeCase {
    const char* what;
    bool io;
    uint32_t address;
    unsigned width;
    // A pointer to member, because the table exists before any fixture does. The test applies it
    // to its own instance with this->*.
    ProbeDevice BusDecode::*target; // null: unclaimed
    uint32_t offset;
};

// 0xE00FA040 is the PCI Express window at 0xE0000000 plus device 31 << 15 (0xF8000), function 2 <<
// 12 (0x2000) and register 0x040. Bus 1 adds 0x100000 and must not alias to bus 0. In 0xFDEF2234,
// bits 16 to 23 give sideband port 0xEF and the low 16 bits the offset 0x2234.
const DecodeCase DECODE_CASES[] = {
    {"port inside a claim", true, 0x1808, 32, &BusDecode::acpi, 0x08},
    {"first port of a claim", true, 0x1800, 16, &BusDecode::acpi, 0x00},
    {"port past a claim", true, 0x1900, 8, nullptr, 0},
    {"port below a claim", true, 0x17FF, 16, nullptr, 0},
    {"bus 0 function present", false, 0xE00FA040, 32, &BusDecode::pmc, 0x040},
    {"bus 0 function, last register", false, 0xE00FAFFC, 32, &BusDecode::pmc, 0xFFC},
    {"bus 0 function absent", false, 0xE00F8000, 16, nullptr, 0},
    {"same device and function on bus 1", false, 0xE01FA040, 32, nullptr, 0},
    {"same device and function on bus 255", false, 0xEFFFA040, 8, nullptr, 0},
    {"sideband port present", false, 0xFDEF2234, 32, &BusDecode::dmi, 0x2234},
    {"sideband port absent", false, 0xFDC73418, 32, nullptr, 0},
    {"device block", false, 0xFED1A800, 32, &BusDecode::heci, 0x800},
    {"just past a device block", false, 0xFED1B000, 32, nullptr, 0},
    {"unclaimed 64-bit", false, 0xFED00000, 64, nullptr, 0},
};

TEST_F(BusDecode, ReadsReachTheClaimingModelOrReadAllOnes) {
    for (const DecodeCase& c : DECODE_CASES) {
        SCOPED_TRACE(c.what);
        for (ProbeDevice* device : {&acpi, &pmc, &dmi, &heci}) {
            // The probes outlive each case, so old calls are dropped to let the count of one below
            // hold. The trace keeps growing, which is why the test looks at its last record.
            device->calls.clear();
        }
        const uint64_t value = c.io ? bus.IoRead(static_cast<uint16_t>(c.address), c.width)
                                    : bus.MemRead(c.address, c.width);
        // Width 64 needs its own branch because shifting a 64-bit value by 64 is undefined. Width
        // 8 gives 0xFF.
        const uint64_t widthMask = c.width == 64 ? ~0ull : (1ull << c.width) - 1;
        const TraceRecord& record = trace.Records().back();
        EXPECT_EQ(record.kind, c.io ? AccessKind::Io : AccessKind::Mem);
        EXPECT_EQ(record.address, c.address);
        EXPECT_EQ(record.width, c.width);
        EXPECT_EQ(record.value, value);
        EXPECT_EQ(record.unclaimed, c.target == nullptr);
        if (c.target == nullptr) {
            // All ones stops at the access width: an unclaimed 8-bit read gives 0xFF, a 16-bit one
            // 0xFFFF.
            EXPECT_EQ(value, widthMask);
            for (ProbeDevice* device : {&acpi, &pmc, &dmi, &heci}) {
                EXPECT_TRUE(device->calls.empty());
            }
            // Leaves before the null member pointer would be dereferenced below.
            continue;
        }
        const ProbeDevice& device = this->*c.target;
        ASSERT_EQ(device.calls.size(), 1u);
        EXPECT_EQ(device.calls[0].offset, c.offset);
        EXPECT_EQ(device.calls[0].width, c.width);
        // Rebuilds what ProbeDevice returns. A 32-bit read of port 0x1808 gives 0xA5000008, while
        // the 16-bit read of 0x1800 keeps only the low half, which is 0.
        const uint64_t pattern = c.io ? 0xA5000000ull | c.offset : 0x1122334455000000ull | c.offset;
        EXPECT_EQ(value, pattern & widthMask);
    }
}

TEST_F(BusDecode, WritesToUnclaimedSpaceAreMarkedAndReachNoModel) {
    bus.MemWrite(0xE01FA040, 32, 0x1801); // bus 1 aliasing 0:31.2
    bus.MemWrite(0xFDC73418, 32, 1);
    bus.IoWrite(0x1900, 8, 0x12);
    EXPECT_TRUE(pmc.calls.empty());
    EXPECT_TRUE(dmi.calls.empty());
    EXPECT_TRUE(acpi.calls.empty());
    // Unclaimed writes are dropped but still recorded, one record each.
    ASSERT_EQ(trace.Count(), 3u);
    for (const TraceRecord& record : trace.Records()) {
        EXPECT_TRUE(record.unclaimed);
        EXPECT_EQ(record.dir, AccessDir::Write);
    }
}

TEST_F(BusDecode, WritesReachTheModelMaskedToTheirWidth) {
    // The value is wider than the access. The bus cuts it to 0x1234 before both the model and the
    // trace see it, and 0x1802 becomes offset 2 from the claim's base 0x1800.
    bus.IoWrite(0x1802, 16, 0xABCD1234);
    ASSERT_EQ(acpi.calls.size(), 1u);
    EXPECT_EQ(acpi.calls[0].offset, 2u);
    EXPECT_EQ(acpi.calls[0].written, 0x1234u);
    EXPECT_EQ(trace.Records().back().value, 0x1234u);
    EXPECT_FALSE(trace.Records().back().unclaimed);
}

TEST_F(BusDecode, SixtyFourBitAccessesAreOneRecordEach) {
    // Neither access may be split into two 32-bit halves, which would double the counts below.
    const uint64_t read = bus.MemRead(0xFED1A010, 64);
    bus.MemWrite(0xFED1A018, 64, 0x0123456789ABCDEFull);
    ASSERT_EQ(trace.Count(), 2u);
    EXPECT_EQ(read, 0x1122334455000010ull);
    EXPECT_EQ(trace.Records()[0].width, 64);
    EXPECT_EQ(trace.Records()[0].value, 0x1122334455000010ull);
    EXPECT_EQ(trace.Records()[1].width, 64);
    EXPECT_EQ(trace.Records()[1].value, 0x0123456789ABCDEFull);
    ASSERT_EQ(heci.calls.size(), 2u);
    EXPECT_EQ(heci.calls[1].width, 64u);
    EXPECT_EQ(heci.calls[1].written, 0x0123456789ABCDEFull);
}

TEST_F(BusDecode, EachRecordCarriesTheTimeAtItsStartAndTheClockAdvancesByItsCost) {
    // The costs come from the clock itself, so the expected times follow if the costs change.
    const AccessCosts& costs = clock.Costs();
    bus.IoRead(0x1808, 32);
    bus.MemRead(0xE00FA000, 16);
    bus.ReadMsr(0x3A);
    bus.Cpuid(1);
    bus.ReadTsc();
    bus.IoWrite(0x80, 8, 1); // unclaimed costs the same
    // Entry i is the sum of the costs of the accesses before it, so the first starts at 0. The
    // last access's own cost appears only in the final clock check.
    const uint64_t expectedStart[] = {0,
                                      costs.io,
                                      costs.io + costs.mem,
                                      costs.io + costs.mem + costs.msr,
                                      costs.io + costs.mem + costs.msr + costs.cpuid,
                                      costs.io + costs.mem + costs.msr + costs.cpuid + costs.tsc};
    ASSERT_EQ(trace.Count(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(trace.Records()[i].seq, i);
        EXPECT_EQ(trace.Records()[i].timeNs, expectedStart[i]);
    }
    EXPECT_EQ(clock.Now(), expectedStart[5] + costs.io);
}

TEST_F(BusDecode, OverlappingClaimsAreRejected) {
    ProbeDevice other;
    // 0x18FF is the last port of the acpi claim, so a single shared port is enough for a
    // rejection.
    EXPECT_THROW(bus.MapIo(0x18FF, 2, other), std::logic_error);
    // The first four bytes fall in the heci block and the last four lie past it.
    EXPECT_THROW(bus.MapMmio(0xFED1AFFC, 8, other), std::logic_error);
    EXPECT_THROW(bus.MapMmio(0xEFFFF000, 0x2000, other), std::logic_error); // PCI Express window
    EXPECT_THROW(bus.MapMmio(0xFDFFF000, 0x1000, other), std::logic_error); // sideband window
    EXPECT_THROW(bus.MapPciFunction(31, 2, other), std::logic_error);
    EXPECT_THROW(bus.MapSideband(0xEF, other), std::logic_error);
    // 0x101 ports from 0x1700 end at 0x1800, the first acpi port, while 0x100 end at 0x17FF and
    // merely touch it. The Try form reports the overlap by its result instead of throwing, and the
    // refused claim leaves nothing that would block the second one.
    EXPECT_FALSE(bus.TryMapIo(0x1700, 0x101, other));
    EXPECT_TRUE(bus.TryMapIo(0x1700, 0x100, other));
}

TEST_F(BusDecode, UnmappedDeviceNoLongerDecodes) {
    // Claims are released by device, not by address.
    bus.UnmapIo(acpi);
    bus.UnmapMmio(heci);
    EXPECT_EQ(bus.IoRead(0x1808, 32), 0xFFFFFFFFu);
    EXPECT_EQ(bus.MemRead(0xFED1A800, 32), 0xFFFFFFFFu);
    EXPECT_TRUE(acpi.calls.empty());
    EXPECT_TRUE(heci.calls.empty());
    ProbeDevice replacement;
    // Mapping throws on an overlap, so this line would fail the test if the old claim were still
    // held.
    bus.MapMmio(0xFED1A000, 0x1000, replacement); // the range is free again
}

TEST_F(BusDecode, DecodedMemoryRangesListWindowsAndBlocksInAddressOrder) {
    // Only memory is listed, so the acpi port claim is missing. Each of the two windows appears as
    // one range, not as its separate functions or sideband ports, and the heci block follows them.
    const std::vector<MemoryRange> ranges = bus.DecodedMemoryRanges();
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].base, PCI_EXPRESS_WINDOW_BASE);
    EXPECT_EQ(ranges[0].size, PCI_EXPRESS_WINDOW_SIZE);
    EXPECT_EQ(ranges[1].base, SIDEBAND_WINDOW_BASE);
    EXPECT_EQ(ranges[2].base, 0xFED1A000u);
    EXPECT_EQ(ranges[2].size, 0x1000u);
}

TEST_F(BusDecode, ARemovedFunctionStaysAbsentWhenAModelMapsItAgain) {
    bus.RemovePciFunction(31, 2);
    // Mapping a function that is still claimed throws, but mapping one that was removed is quietly
    // ignored. A model can therefore repeat its mapping without undoing the removal.
    bus.MapPciFunction(31, 2, pmc); // a model showing its function again
    EXPECT_EQ(bus.MemRead(0xE00FA000, 32), 0xFFFFFFFFu);
    bus.MemWrite(0xE00FA048, 32, 0xFE000000);
    EXPECT_TRUE(pmc.calls.empty());
    EXPECT_TRUE(bus.PciFunctions().empty());
    // The removal covers 31.2 alone: the same model can still appear as function 31.4.
    bus.MapPciFunction(31, 4, pmc);
    EXPECT_EQ(bus.PciFunctions(), (std::vector<std::pair<uint8_t, uint8_t>>{{31, 4}}));
}

TEST_F(BusDecode, UnclaimedAccessesAreCountedByTheDeviceTheyWereMeantFor) {
    bus.MemRead(0xE00FC000, 16);     // PCI 00:1F.4, nothing there
    bus.MemWrite(0xE00FC040, 32, 1); // the same function
    bus.IoRead(0x0406, 8);           // a port nothing decodes
    bus.MemRead(0xFDAF0010, 32);     // sideband port 0xAF, nothing there
    bus.MemRead(0xFDAFFFF0, 32);     // the same port
    bus.MemRead(0xFFFF003C, 32);     // device memory
    bus.IoRead(0x1808, 32);          // claimed: not counted
    bus.MemRead(0xE00FA000, 32);
    const std::vector<UnclaimedRange>& unclaimed = bus.Unclaimed();
    // Six unclaimed accesses fold into four entries, kept in the order of first access. 0xE00FC000
    // and 0xE00FC040 share one PCI function, and 0xFDAF0010 and 0xFDAFFFF0 share sideband port
    // 0xAF. A plain I/O port stands for itself.
    ASSERT_EQ(unclaimed.size(), 4u);
    const auto expect = [&](size_t i, AccessKind kind, uint32_t base, uint64_t reads,
                            uint64_t writes) {
        EXPECT_EQ(unclaimed[i].kind, kind) << i;
        EXPECT_EQ(unclaimed[i].base, base) << i;
        EXPECT_EQ(unclaimed[i].reads, reads) << i;
        EXPECT_EQ(unclaimed[i].writes, writes) << i;
    };
    expect(0, AccessKind::Mem, 0xE00FC000, 1, 1);
    expect(1, AccessKind::Io, 0x0406, 1, 0);
    expect(2, AccessKind::Mem, 0xFDAF0000, 2, 0);
    expect(3, AccessKind::Mem, 0xFFFF0000, 1, 0);
}

} // namespace
} // namespace vboard
