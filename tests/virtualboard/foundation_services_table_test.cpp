// The services table as the module finds it: through the IDT base, with a proper header, and
// every slot callable: the services the module uses, and defects for the rest.
#include "FoundationFixture.h"
#include "foundation/Crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vboard {
namespace {

using ServicesTableTest = FoundationTest;

// The span stops at nine characters because the array also holds a terminating zero, and a
// checksum over ten bytes would miss the published CRC-32 check value.
TEST(Crc32, MatchesTheStandardCheckValue) {
    const char text[] = "123456789";
    EXPECT_EQ(Crc32(std::as_bytes(std::span(text, 9))), 0xCBF43926u);
}

TEST_F(ServicesTableTest, TheIdtBaseLeadsToTheTable) {
    const uint32_t base = foundation->IdtBase();
    EXPECT_EQ(base % 8, 0u);
    // The limit is the offset of the last byte: 256 gates of 8 bytes take 0x800 bytes, so it is
    // 0x7FF.
    EXPECT_EQ(foundation->IdtLimit(), 0x7FF);
    // PEI keeps the services pointer in the four bytes just below the IDT. The word read there
    // points to a variable that in turn holds the table's address, so one more dereference is
    // needed to reach the table itself.
    const auto services = *reinterpret_cast<PeiServices* const*>(base - 4);
    EXPECT_EQ(Addr(services), foundation->ServicesPointer());
    EXPECT_EQ(Addr(*services), foundation->ServicesTable());
    const auto* idt = reinterpret_cast<const uint8_t*>(base);
    EXPECT_TRUE(std::all_of(idt, idt + 0x800, [](uint8_t b) { return b == 0; }));
}

TEST_F(ServicesTableTest, TheHeaderIsSignedSizedAndChecksummed) {
    const PeiServicesTable& table = Table();
    EXPECT_EQ(table.Hdr.Signature, PEI_SERVICES_SIGNATURE);
    EXPECT_EQ(table.Hdr.Revision, PEI_SERVICES_REVISION);
    EXPECT_EQ(table.Hdr.HeaderSize, sizeof(PeiServicesTable));
    EXPECT_EQ(table.Hdr.Reserved, 0u);
    // The checksum covers the whole table with its own field counted as zero, so it is recomputed
    // on a copy and the live table stays untouched.
    PeiServicesTable copy;
    std::memcpy(&copy, &table, sizeof copy);
    copy.Hdr.Crc32 = 0;
    EXPECT_EQ(table.Hdr.Crc32, Crc32(std::as_bytes(std::span(&copy, 1))));
}

TEST_F(ServicesTableTest, EverySlotHasItsOwnEntry) {
    // Reads the function pointers behind the header as an array of words, which relies on 32-bit
    // pointers lying without gaps from InstallPpi on.
    const auto* slots = reinterpret_cast<const uint32_t*>(&Table().InstallPpi);
    for (uint32_t i = 0; i < PEI_SERVICES_SLOT_COUNT; ++i) {
        EXPECT_NE(slots[i], 0u);
        for (uint32_t j = 0; j < i; ++j) {
            EXPECT_NE(slots[i], slots[j]) << i << " " << j;
        }
    }
}

// Services the module never needs answer "unsupported" and leave a defect naming themselves.
TEST_F(ServicesTableTest, AServiceTheModuleNeverNeedsIsADefect) {
    using AnyService = uint32_t (*)(PeiServices*, uint32_t, uint32_t, uint32_t);
    const auto* slots = reinterpret_cast<const uint32_t*>(&Table().InstallPpi);
    // Slots are counted from InstallPpi as zero, the same index that PEI_SERVICE_NAMES uses. Slot
    // 13 is left out of this list.
    const uint32_t unused[] = {10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    size_t defects = 0;
    for (const uint32_t slot : unused) {
        SCOPED_TRACE(PEI_SERVICE_NAMES[slot]);
        const auto service = reinterpret_cast<AnyService>(slots[slot]);
        EXPECT_EQ(service(Services(), 0, 0, 0), STATUS_UNSUPPORTED);
        // The expected count grows by one per call, so a service that leaves no message or two
        // fails here. The assertion also stops the test before back() could run on an empty list.
        ASSERT_EQ(foundation->defects().Messages().size(), ++defects);
        EXPECT_NE(foundation->defects().Messages().back().find(PEI_SERVICE_NAMES[slot]),
                  std::string::npos);
    }
}

TEST_F(ServicesTableTest, FirmwareVolumeSearchesFindNothing) {
    void* volume = nullptr;
    EXPECT_EQ(Table().FfsFindNextVolume(Services(), 0, &volume), STATUS_NOT_FOUND);
    void* file = nullptr;
    EXPECT_EQ(Table().FfsFindNextFile(Services(), 2, volume, &file), STATUS_NOT_FOUND);
    // An empty search is an ordinary answer, so unlike the unused slots it leaves no defect.
    EXPECT_TRUE(foundation->defects().Messages().empty());
}

TEST_F(ServicesTableTest, AServiceCalledWithoutTheServicesPointerIsADefect) {
    BootMode mode = 0;
    // Passes the table's address where the address of the pointer to it belongs, one level of
    // indirection too few. The service still does its work and succeeds; only the defect tells of
    // the mistake.
    const auto table = reinterpret_cast<PeiServices*>(foundation->ServicesTable());
    EXPECT_EQ(Table().GetBootMode(table, &mode), STATUS_SUCCESS);
    ASSERT_EQ(foundation->defects().Messages().size(), 1u);
    EXPECT_NE(foundation->defects().Messages()[0].find("GetBootMode"), std::string::npos);
    EXPECT_EQ(Table().GetBootMode(Services(), &mode), STATUS_SUCCESS);
    // The count stays at one because the second call passes the proper pointer.
    EXPECT_EQ(foundation->defects().Messages().size(), 1u);
}

} // namespace
} // namespace vboard
