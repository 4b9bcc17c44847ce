// The module's reset PPI: published only at the end of the main sequence, and a full reset
// through port 0xCF9 when called.
#include "PoweredBoard.h"
#include "bus/BootAbort.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

namespace {

// Looks the PPI up in the foundation's PPI database and turns an error status into an empty
// optional, so a test can tell an absent PPI from one whose interface address happens to be 0.
std::optional<uint32_t> LocateResetPpi(vboard::BootSession& session) {
    uint32_t descriptor = 0;
    uint32_t interface = 0;
    if (StatusIsError(
            session.foundation().ppis().Locate(RESET_PPI_GUID, 0, descriptor, interface))) {
        return std::nullopt;
    }
    return interface;
}

TEST(ResetPpi, OnlyLocatableOnceTheMainSequenceHasRun) {
    PoweredBoard powered;
    powered.session->CallEntryPoint();
    EXPECT_FALSE(LocateResetPpi(*powered.session).has_value());
    // Same board and same lookup on both sides of this call, so installing the variable PPI is
    // what makes the reset PPI appear. The entry point alone must leave it absent.
    powered.session->InstallVariablePpi();
    EXPECT_TRUE(LocateResetPpi(*powered.session).has_value());
}

TEST(ResetPpi, ResetSystemWritesFullResetToCf9) {
    PoweredBoard powered;
    powered.session->CallEntryPoint();
    powered.session->InstallVariablePpi();
    const std::optional<uint32_t> interface = LocateResetPpi(*powered.session);
    ASSERT_TRUE(interface.has_value());
    // The first 32-bit word of the interface is the guest address of the function to call.
    const uint32_t resetSystem = powered.guest->Read<uint32_t>(*interface);
    const uint32_t services = powered.session->ServicesPointer();
    // A reset surfaces as a C++ exception out of the guest call, so a normal return means that no
    // reset happened.
    try {
        powered.guest->Call(resetSystem, std::span<const uint32_t>(&services, 1));
        FAIL() << "ResetSystem returned";
    } catch (const vboard::ResetRequested& reset) {
        EXPECT_EQ(reset.port, 0xCF9);
        EXPECT_EQ(reset.value, 0x0Eu);
    }
    // The port write must be the last access traced: the code touches no hardware after it.
    const vboard::TraceRecord& last = powered.board.trace().Records().back();
    EXPECT_EQ(last.kind, vboard::AccessKind::Io);
    EXPECT_EQ(last.address, 0xCF9u);
    EXPECT_EQ(last.value, 0x0Eu);
}

} // namespace
