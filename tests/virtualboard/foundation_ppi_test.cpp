// The PPI database as the module uses it: install order and installer, instances, and callback
// notifications at registration, on install and on reinstall, nested inside the service call.
#include "FoundationFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vboard {
namespace {

// Installs, locates and reinstalls PPIs through the service table and watches which notifications
// fire, when and with what arguments. The database identifies entries by the addresses of
// descriptors and interfaces, so the tests compare addresses and keep the descriptors alive as
// fixture members or locals. Recorder supplies callbacks that append their arguments to a list,
// return a chosen status and can run extra code. The database's own lists, Installed and
// Notifications, are checked beside what the callbacks saw.
constexpr uint32_t PPI_END = PPI_DESCRIPTOR_PPI | PPI_DESCRIPTOR_TERMINATE_LIST;
// The terminate flag marks the last entry, so one descriptor with these flags is a complete list
// of one.
constexpr uint32_t NOTIFY_END = PPI_DESCRIPTOR_NOTIFY_CALLBACK | PPI_DESCRIPTOR_TERMINATE_LIST;

bool Same(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

class PpiTest : public FoundationTest {
protected:
    StatusCode Install(const PpiDescriptor* list) { return Table().InstallPpi(Services(), list); }
    StatusCode Notify(const NotifyDescriptor* list) { return Table().NotifyPpi(Services(), list); }

    // Only the addresses of these three matter; the tests never read the values back.
    uint32_t interfaceA1 = 0xA1;
    uint32_t interfaceA2 = 0xA2;
    uint32_t interfaceB = 0xB0;
    PpiDescriptor a1{PPI_END, &GUID_A, &interfaceA1};
    PpiDescriptor a2{PPI_END, &GUID_A, &interfaceA2};
    PpiDescriptor b{PPI_END, &GUID_B, &interfaceB};
    // One entry per callback: word 0 is the services pointer, word 1 the notify descriptor and
    // word 2 the interface.
    std::vector<Words> calls;
};

TEST_F(PpiTest, KeepsInstallOrderAndWhoInstalled) {
    // Goes to the database directly with false for the installer, which is how a PPI of the board
    // gets in. The list below goes through the service table and counts as the module's.
    ASSERT_EQ(foundation->ppis().Install(Addr(&b), false), STATUS_SUCCESS);
    // A list of two: only the second entry ends it, and both must be installed in this order.
    const PpiDescriptor pair[] = {{PPI_DESCRIPTOR_PPI, &GUID_A, &interfaceA1},
                                  {PPI_END, &GUID_B, &interfaceB}};
    ASSERT_EQ(Install(pair), STATUS_SUCCESS);

    const auto& installed = foundation->ppis().Installed();
    ASSERT_EQ(installed.size(), 3u);
    const struct {
        const Guid* guid;
        bool byModule;
        const void* descriptor;
        const void* interface;
    } expected[] = {{&GUID_B, false, &b, &interfaceB},
                    {&GUID_A, true, &pair[0], &interfaceA1},
                    {&GUID_B, true, &pair[1], &interfaceB}};
    for (size_t i = 0; i < installed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Same(installed[i].guid, *expected[i].guid));
        EXPECT_EQ(installed[i].installedByModule, expected[i].byModule);
        EXPECT_EQ(installed[i].descriptor, Addr(expected[i].descriptor));
        EXPECT_EQ(installed[i].interface, Addr(expected[i].interface));
    }
}

TEST_F(PpiTest, LocatesEveryInstanceInInstallOrder) {
    ASSERT_EQ(Install(&a1), STATUS_SUCCESS);
    ASSERT_EQ(Install(&b), STATUS_SUCCESS);
    ASSERT_EQ(Install(&a2), STATUS_SUCCESS);
    // Instances are counted per GUID. The order is a1, b, a2, so a2 is instance 1 of GUID_A
    // although it was installed third.
    const struct {
        const Guid* guid;
        uint32_t instance;
        StatusCode status;
        const PpiDescriptor* descriptor;
    } cases[] = {{&GUID_A, 0, STATUS_SUCCESS, &a1},
                 {&GUID_A, 1, STATUS_SUCCESS, &a2},
                 {&GUID_A, 2, STATUS_NOT_FOUND, nullptr},
                 {&GUID_B, 0, STATUS_SUCCESS, &b},
                 {&GUID_B, 1, STATUS_NOT_FOUND, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instance);
        const PpiDescriptor* descriptor = nullptr;
        void* ppi = nullptr;
        EXPECT_EQ(Table().LocatePpi(Services(), c.guid, c.instance, &descriptor, &ppi), c.status);
        // When nothing is found both outputs are still null, as they were set above.
        EXPECT_EQ(descriptor, c.descriptor);
        EXPECT_EQ(ppi, c.descriptor != nullptr ? c.descriptor->Ppi : nullptr);
    }
    void* ppi = nullptr;
    // The descriptor output may be left out, but the interface output may not, as the call after
    // this one shows.
    EXPECT_EQ(Table().LocatePpi(Services(), &GUID_A, 1, nullptr, &ppi), STATUS_SUCCESS);
    EXPECT_EQ(ppi, &interfaceA2);
    EXPECT_EQ(Table().LocatePpi(Services(), &GUID_A, 0, nullptr, nullptr),
              STATUS_INVALID_PARAMETER);
}

TEST_F(PpiTest, NotificationFiresAtRegistrationForEachInstalledInstance) {
    ASSERT_EQ(Install(&a1), STATUS_SUCCESS);
    ASSERT_EQ(Install(&b), STATUS_SUCCESS);
    ASSERT_EQ(Install(&a2), STATUS_SUCCESS);
    const NotifyDescriptor notify{NOTIFY_END, &GUID_A, Recorder(calls)};

    // Registering catches up with what is already there: it fires for a1 and a2 in install order,
    // passes over b, and is done before the call returns.
    ASSERT_EQ(Notify(&notify), STATUS_SUCCESS);

    ASSERT_EQ(calls.size(), 2u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i][0], foundation->ServicesPointer());
        EXPECT_EQ(calls[i][1], Addr(&notify));
    }
    EXPECT_EQ(calls[0][2], Addr(&interfaceA1));
    EXPECT_EQ(calls[1][2], Addr(&interfaceA2));
}

TEST_F(PpiTest, NotificationFiresOnLaterInstallAndOnReinstall) {
    // The callback returns an error on purpose. That must neither fail the install that fired it
    // nor stop the notification from firing again.
    const NotifyDescriptor notify{NOTIFY_END, &GUID_A, Recorder(calls, STATUS_DEVICE_ERROR)};
    ASSERT_EQ(Notify(&notify), STATUS_SUCCESS);
    EXPECT_TRUE(calls.empty());

    // Another GUID, so the waiting notification stays quiet.
    ASSERT_EQ(Install(&b), STATUS_SUCCESS);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(Install(&a1), STATUS_SUCCESS);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][2], Addr(&interfaceA1));

    // a2 takes the place of a1 as instance 0, and the notification fires again with the new
    // interface.
    ASSERT_EQ(Table().ReInstallPpi(Services(), &a1, &a2), STATUS_SUCCESS);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1][2], Addr(&interfaceA2));
    void* ppi = nullptr;
    EXPECT_EQ(Table().LocatePpi(Services(), &GUID_A, 0, nullptr, &ppi), STATUS_SUCCESS);
    EXPECT_EQ(ppi, &interfaceA2);
    // a1 was replaced and is no longer in the database. This failed call fires nothing, so the
    // count below stays at two.
    EXPECT_EQ(Table().ReInstallPpi(Services(), &a1, &a2), STATUS_NOT_FOUND);

    const auto& fired = foundation->ppis().Notifications();
    ASSERT_EQ(fired.size(), 2u);
    // The callback's error is kept here, while the service call that fired it reported success.
    EXPECT_EQ(fired[0].status, STATUS_DEVICE_ERROR);
    EXPECT_EQ(fired[1].ppi, Addr(&interfaceA2));
}

// The memory-policy pattern of the main sequence: a callback registers a notification whose PPI
// is already installed, and installs a PPI another registration waits for.
TEST_F(PpiTest, CallbacksNestInsideTheServiceCallThatFiredThem) {
    std::vector<Words> innerCalls;
    std::vector<Words> bCalls;
    // Registered first, with no GUID_B installed yet, so it waits until the outer callback
    // installs b.
    const NotifyDescriptor onB{NOTIFY_END, &GUID_B, Recorder(bCalls)};
    ASSERT_EQ(Notify(&onB), STATUS_SUCCESS);
    const NotifyDescriptor inner{NOTIFY_END, &GUID_A, Recorder(innerCalls)};
    // The extra code runs only when the notification fires, inside the install of a1 further down.
    // It works on the test's locals by reference, so they must outlive that call.
    const NotifyDescriptor outer{NOTIFY_END, &GUID_A, Recorder(calls, STATUS_SUCCESS, [&] {
                                     EXPECT_EQ(Notify(&inner), STATUS_SUCCESS);
                                     // a1 is already in the database while its notifications run,
                                     // so registering inner fires it at once, before Notify
                                     // returns.
                                     EXPECT_EQ(innerCalls.size(), 1u);
                                     EXPECT_TRUE(bCalls.empty());
                                     EXPECT_EQ(Install(&b), STATUS_SUCCESS);
                                     // Installing b from within a callback fires onB before that
                                     // Install returns; it is not put off until the outer callback
                                     // ends.
                                     EXPECT_EQ(bCalls.size(), 1u);
                                 })};
    ASSERT_EQ(Notify(&outer), STATUS_SUCCESS);

    // Sets off the whole chain: outer, then inner, then onB, all before this call returns.
    ASSERT_EQ(Install(&a1), STATUS_SUCCESS);

    EXPECT_EQ(calls.size(), 1u);
    // Registered during the install of a1, fired then, and not a second time by that install.
    EXPECT_EQ(innerCalls.size(), 1u);
    EXPECT_EQ(bCalls.size(), 1u);
    const auto& fired = foundation->ppis().Notifications();
    // Listed in the order in which they started. outer comes first although its callback is the
    // last to finish.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].descriptor, Addr(&outer));
    EXPECT_EQ(fired[1].descriptor, Addr(&inner));
    EXPECT_EQ(fired[2].descriptor, Addr(&onB));
}

TEST_F(PpiTest, RejectsAWholeListWithOneBadEntry) {
    // The second entry lacks the PPI flag. The first one is valid, yet it must not be installed
    // either, so the list has to be checked as a whole before anything is added.
    const PpiDescriptor badSecond[] = {{PPI_DESCRIPTOR_PPI, &GUID_A, &interfaceA1},
                                       {PPI_DESCRIPTOR_TERMINATE_LIST, &GUID_B, &interfaceB}};
    EXPECT_EQ(Install(badSecond), STATUS_INVALID_PARAMETER);
    const PpiDescriptor nullGuid{PPI_END, nullptr, &interfaceA1};
    EXPECT_EQ(Install(&nullGuid), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(foundation->ppis().Installed().empty());

    // With a1 installed, registering the first entry below would fire at once. That no call
    // arrives shows that not even the valid entry was taken.
    ASSERT_EQ(Install(&a1), STATUS_SUCCESS);
    const NotifyDescriptor notNotify[] = {
        {PPI_DESCRIPTOR_NOTIFY_CALLBACK, &GUID_A, Recorder(calls)},
        {PPI_DESCRIPTOR_PPI | PPI_DESCRIPTOR_TERMINATE_LIST, &GUID_A, Recorder(calls)}};
    EXPECT_EQ(Notify(notNotify), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PpiTest, AnUnterminatedListIsRejectedAsADefect) {
    // 300 well-formed entries and no terminate flag, so only a limit on the walk can end it inside
    // the array.
    std::vector<PpiDescriptor> endless(300, PpiDescriptor{PPI_DESCRIPTOR_PPI, &GUID_A, nullptr});
    EXPECT_EQ(Install(endless.data()), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(foundation->ppis().Installed().empty());
    // The endless list is reported once as a defect, in addition to the error status.
    EXPECT_EQ(foundation->defects().Messages().size(), 1u);
}

} // namespace
} // namespace vboard
