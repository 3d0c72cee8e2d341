/*
 * Runs FindAllATADrives over registries that the MainWindowTest fixture loads from text entries.
 * It checks which driver objects become records in gSavedDriveInfoArray and in what order, the
 * fields filled from the driver and its media, the entries placed in the drive popup, and which
 * registry handles stay held afterwards. PascalText reads length-prefixed strings, RecordIsZero
 * compares a record byte for byte with a zeroed one, and HeldHandles lists the live handles. Empty
 * and unwalkable registries, and more drivers than records, check the edges.
 */
#include "drives/Discovery.h"

#include "MainWindowFixture.h"
#include "tests/support/WorkedExample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace drivetest;

std::string PascalText(const Str255 text) {
    // text[0] is the length; the characters follow it.
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

bool RecordIsZero(const SavedDriveInfo& record) {
    // zero has static storage, so every byte including padding is zero, and memcmp therefore
    // requires a record cleared byte for byte.
    static const SavedDriveInfo zero{};
    return std::memcmp(&record, &zero, sizeof record) == 0;
}

// The number of the handle the registry hands out next: handles are numbered
// upwards, so those issued in between are the ones between two probes.
// The handles held now (numbers are reused once released, so the first
// thousand cover every handle of these small planes).
std::set<io_object_t> HeldHandles() {
    std::set<io_object_t> held;
    // Each handle number is probed with IOObjectGetClass; only a live handle answers with
    // KERN_SUCCESS.
    for (io_object_t handle = 1; handle <= 1000; ++handle) {
        io_name_t className;
        if (IOObjectGetClass(handle, className) == KERN_SUCCESS)
            held.insert(handle);
    }
    return held;
}

class DiscoveryTest : public MainWindowTest {};

constexpr const char* kIconPath =
    "System/Library/Extensions/IOStorageFamily.kext/Contents/Resources/Internal.icns";

TEST_F(DiscoveryTest, DriversAreListedInPlaneOrderAndHeldForTheRun) {
    const std::string alpha = Characteristics("Alpha Drive   ") + Protocol("ATA") +
                              MediaIcon("com.apple.iokit.IOStorageFamily", "Internal.icns");
    const std::string alphaMedia =
        String("BSD Name", "disk1") + Integer("Size", std::to_string(kWorkedDriveBytes));
    const std::string beta = Characteristics("Beta");
    // Records follow plane order: Alpha under the first ATA device, Beta, whose class only derives
    // from kDriverClassName, and Gamma under a USB controller. So matching is by conformance, and
    // the bus does not matter.
    LoadRegistry(Entry("AppleKeyLargo") +
                 Entry("IOPCIDevice", Data("AAPL,bus-id", "AAAAAQ=="),
                       Entry("IOATADevice", Integer("unit number", "0", 32),
                             DriverEntry(alpha, Entry("IOMedia", alphaMedia))) +
                           // A class derived from the driver's.
                           Entry("IOATADevice", "",
                                 Entry(kDriverClassName "Plus", beta, "",
                                       {kDriverClassName, "IOBlockStorageDriver", "IOService"}))) +
                 Entry("AppleUSBEHCI", "", DriverEntry(Characteristics("Gamma"))));
    AddIcon(kIconPath);

    // The handle snapshot is taken before the walk so that only the handles the walk leaves behind
    // are compared later.
    const std::set<io_object_t> before = HeldHandles();
    EXPECT_EQ(KERN_SUCCESS, FindAllATADrives());

    const SavedDriveInfo& a = gSavedDriveInfoArray[0];
    EXPECT_EQ("Alpha Drive", PascalText(a.productName));
    // The interface text is built from the PCI device's bus id data and the ATA device's unit
    // number.
    EXPECT_EQ("ATA Bus 1: Master", PascalText(a.interfaceInfo));
    EXPECT_STREQ("/dev/rdisk1", a.rawDevicePath);
    EXPECT_EQ(kWorkedDriveBytes, a.sizeInBytes);
    EXPECT_STREQ("149.0 GB", a.sizeText);
    EXPECT_STREQ(kIconPath, a.mediaIconPath);
    EXPECT_EQ("Beta", PascalText(gSavedDriveInfoArray[1].productName));
    EXPECT_EQ("Gamma", PascalText(gSavedDriveInfoArray[2].productName));
    // Records past the three drivers must be left fully zero.
    for (int i = 3; i < kMaxSavedDrives; ++i)
        EXPECT_TRUE(RecordIsZero(gSavedDriveInfoArray[i])) << "record " << i;

    // Record i is popup item i + 3, with the drive's icon where its file exists.
    const toolbox::ControlInfo popup = Shown('popb', 1);
    EXPECT_EQ(5, popup.maximum);
    ASSERT_EQ(5u, popup.menu.items.size());
    EXPECT_TRUE(popup.menu.items[1].separator);
    EXPECT_EQ("Alpha Drive", popup.menu.items[2].text);
    EXPECT_TRUE(popup.menu.items[2].iconPath.has_value());
    EXPECT_EQ("Beta", popup.menu.items[3].text);
    // Beta has no media icon property, so its item gets no icon; Alpha's icon was added by
    // AddIcon.
    EXPECT_FALSE(popup.menu.items[3].iconPath.has_value());
    EXPECT_EQ("Gamma", popup.menu.items[4].text);

    // Of what the walk handed out, only the drives' entries are still held.
    std::set<io_object_t> held;
    // Handles held now but not before are what the walk kept. They must be exactly the three
    // driver services, so every iterator and parent entry it opened was released.
    std::ranges::set_difference(HeldHandles(), before, std::inserter(held, held.end()));
    const std::set<io_object_t> services = {gSavedDriveInfoArray[0].driverService,
                                            gSavedDriveInfoArray[1].driverService,
                                            gSavedDriveInfoArray[2].driverService};
    EXPECT_EQ(services, held);
    for (io_object_t service : services)
        EXPECT_TRUE(IOObjectConformsTo(service, kDriverClassName));
}

TEST_F(DiscoveryTest, DriveWithoutPropertiesIsStillListed) {
    // The driver entry has no properties and no media child.
    LoadRegistry(DriverEntry());
    EXPECT_EQ(KERN_SUCCESS, FindAllATADrives());

    const SavedDriveInfo& drive = gSavedDriveInfoArray[0];
    EXPECT_EQ(0, drive.productName[0]);
    EXPECT_EQ(0, drive.interfaceInfo[0]);
    EXPECT_STREQ("", drive.rawDevicePath);
    EXPECT_EQ(0, drive.sizeInBytes);
    EXPECT_STREQ("", drive.sizeText);
    // Even without an icon property the path is still built, from an empty bundle name and an
    // empty file name.
    EXPECT_STREQ("System/Library/Extensions/.kext/Contents/Resources/", drive.mediaIconPath);
    EXPECT_NE(0u, drive.driverService);
    // The drive still gets a popup item after the two fixed ones.
    EXPECT_EQ(3u, Shown('popb', 1).menu.items.size());
}

TEST_F(DiscoveryTest, NoDriverObjectListsNothing) {
    const SInt16 maximumBefore = Shown('popb', 1).maximum;
    // Filling the records with 0xAB shows that the walk clears them itself, rather than finding
    // them already zero.
    std::memset(gSavedDriveInfoArray, 0xAB, sizeof gSavedDriveInfoArray);
    // An ATA device and a plain IOBlockStorageDriver, neither conforming to the driver class, so
    // no record is made.
    LoadRegistry(Entry("IOPCIDevice", "", Entry("IOATADevice", Characteristics("Not a drive"))) +
                 Entry("IOBlockStorageDriver"));

    EXPECT_EQ(KERN_SUCCESS, FindAllATADrives());
    for (const SavedDriveInfo& record : gSavedDriveInfoArray)
        EXPECT_TRUE(RecordIsZero(record));
    EXPECT_EQ(2u, Shown('popb', 1).menu.items.size());
    // With no drives the popup keeps its two fixed items and its earlier maximum.
    EXPECT_EQ(maximumBefore, Shown('popb', 1).maximum);
}

TEST_F(DiscoveryTest, RegistryThatCannotBeWalkedListsNothing) {
    std::memset(gSavedDriveInfoArray, 0xAB, sizeof gSavedDriveInfoArray);
    // A null plane makes the walk fail: an error is returned, yet the records are still cleared
    // and the popup still holds only its fixed items.
    iokit::SetRegistryPlane(nullptr);

    EXPECT_NE(KERN_SUCCESS, FindAllATADrives());
    for (const SavedDriveInfo& record : gSavedDriveInfoArray)
        EXPECT_TRUE(RecordIsZero(record));
    EXPECT_EQ(2u, Shown('popb', 1).menu.items.size());
}

TEST_F(DiscoveryTest, OnlyTheFirstTwentyDrivesAreListed) {
    std::string drives;
    // 23 drivers against 20 records.
    for (int i = 0; i < 23; ++i)
        drives += DriverEntry(Characteristics("Drive " + std::to_string(i)));
    LoadRegistry(drives);

    EXPECT_EQ(KERN_SUCCESS, FindAllATADrives());
    const toolbox::ControlInfo popup = Shown('popb', 1);
    // 22 items are the two fixed items plus twenty drives; the last three drivers are dropped.
    ASSERT_EQ(22u, popup.menu.items.size());
    EXPECT_EQ(22, popup.maximum);
    for (int i = 0; i < kMaxSavedDrives; ++i) {
        const std::string name = "Drive " + std::to_string(i);
        EXPECT_EQ(name, PascalText(gSavedDriveInfoArray[i].productName));
        // Zero-based index i + 2 is popup item i + 3.
        EXPECT_EQ(name, popup.menu.items[i + 2].text) << "item " << i + 3;
    }
}

} // namespace
